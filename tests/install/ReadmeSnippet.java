import com.ostrel.tyko.ResultCode;
import com.ostrel.tyko.Screen;
import com.ostrel.tyko.SessionEvent;
import com.ostrel.tyko.Tyko;
import com.ostrel.tyko.TykoListener;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.CountDownLatch;
import java.util.function.Consumer;

/**
 * {@code ReadmeSnippet FOLDER TREE}: the README's lines that embed Tyko, as they are written there, with TREE as the
 * factory tree. It waits for the session's end, and prints its events.
 */
public final class ReadmeSnippet {
  public static void main(String[] arguments) throws Exception {
    Path folder = Path.of(arguments[0]);
    byte[] factoryTree = Files.readAllBytes(Path.of(arguments[1]));
    CountDownLatch ended = new CountDownLatch(1);

    Tyko tyko = new Tyko(folder, new TykoListener() { // all that the engine stores goes into the folder
      @Override
      public void onSessionEvent(SessionEvent event) {
        System.out.println(event);
        if (event.isEnd()) {
          ended.countDown();
        }
      }

      @Override
      public void onConfirmation(Screen.Confirmation screen) {
        askUser(screen.text, accepted -> screen.answer(accepted)); // later, from any thread
      }
    });
    tyko.config().setMaxMsgSize(8000); // settings come before the start
    tyko.start(factoryTree); // the bytes of a tree file, used when none is stored yet
    tyko.tree().setExecHandler("./Device/Ring", (data, correlator) -> {
      ring();
      return ResultCode.OK;
    });
    tyko.engine().triggerDMSession(null, null, null, null); // with the tree's first account; returns at once
    ended.await();
    tyko.close();
  }

  private static void askUser(String text, Consumer<Boolean> answer) {
    answer.accept(true);
  }

  private static void ring() {
    System.out.println("ring");
  }
}
