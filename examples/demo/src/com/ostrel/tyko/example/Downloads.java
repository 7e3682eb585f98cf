package com.ostrel.tyko.example;

import com.ostrel.tyko.DownloadDescriptor;
import com.ostrel.tyko.TykoException;
import com.ostrel.tyko.TykoProxy;
import java.util.Objects;
import java.util.function.Consumer;

/** Starts downloads, through the few lines of JNI in downloads.c. */
public final class Downloads {
  static {
    System.loadLibrary("tyko_demo_natives");
  }

  // The engine, too, knows only the prompt of the latest request.
  private static volatile Consumer<DownloadDescriptor> prompt;

  private Downloads() {}

  /**
   * Downloads from the URL that the tree node holds. The prompt is shown the descriptor on the host thread; the
   * download then waits for {@link TykoProxy#notifyDLSessionProceed} or {@link TykoProxy#cancelSession}. A prompt that
   * throws cancels.
   */
  public static void start(String urlNode, Consumer<DownloadDescriptor> newPrompt) {
    prompt = newPrompt;
    TykoException.check(trigger(Objects.requireNonNull(urlNode)));
  }

  private static void ask(DownloadDescriptor descriptor) {
    prompt.accept(descriptor);
  }

  private static native int trigger(String urlNode);
}
