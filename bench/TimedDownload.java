import com.ostrel.tyko.SessionEvent;
import com.ostrel.tyko.Tyko;
import com.ostrel.tyko.TykoListener;
import com.ostrel.tyko.TykoProxy;
import com.ostrel.tyko.example.Downloads;
import com.ostrel.tyko.example.Factory;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.CompletableFuture;

/**
 * TimedDownload FOLDER URL COPY SECONDS: downloads once through the Java host, as a device does, moves the package to
 * COPY, and writes the time from the request to the session's end into the file SECONDS.
 */
final class TimedDownload implements TykoListener {
  private final CompletableFuture<SessionEvent> end = new CompletableFuture<>();

  public static void main(String[] arguments) throws Exception {
    TimedDownload listener = new TimedDownload();
    try (Tyko tyko = new Tyko(Path.of(arguments[0]), listener)) {
      tyko.engine().setDefaultLogLevel(TykoProxy.LOG_ERROR);
      tyko.start(Factory.tree());
      tyko.tree().addInteriorNode("./DMAcc/any", null);
      tyko.tree().replaceStringValue("./Settings/Apn", arguments[1]);

      long start = System.nanoTime();
      Downloads.start("./Settings/Apn", descriptor -> tyko.engine().notifyDLSessionProceed());
      SessionEvent end = listener.end.get();
      double seconds = (System.nanoTime() - start) / 1e9;

      if (end.state != SessionEvent.State.COMPLETED) {
        throw new IllegalStateException(end.toString());
      }
      Files.move(tyko.packageFile(), Path.of(arguments[2]));
      Files.writeString(Path.of(arguments[3]), Double.toString(seconds));
    }
  }

  @Override
  public void onSessionEvent(SessionEvent event) {
    if (event.isEnd()) {
      end.complete(event);
    }
  }
}
