import com.ostrel.tyko.SessionEvent;
import com.ostrel.tyko.Tyko;
import com.ostrel.tyko.TykoListener;
import com.ostrel.tyko.TykoProxy;
import com.ostrel.tyko.example.Downloads;
import com.ostrel.tyko.example.Factory;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;

/**
 * TimedDownload FOLDER URL COPY SECONDS LIMIT: downloads once through the Java host, as a device does, moves the
 * package to COPY, and writes the time from the request to the session's end into the file SECONDS. When the download
 * does not complete within LIMIT seconds, it says so on its last line and exits with 1.
 */
final class TimedDownload implements TykoListener {
  private final CompletableFuture<SessionEvent> end = new CompletableFuture<>();

  public static void main(String[] arguments) throws Exception {
    TimedDownload listener = new TimedDownload();
    try (Tyko tyko = new Tyko(Path.of(arguments[0]), listener)) {
      tyko.engine().setDefaultLogLevel(TykoProxy.LOG_ERROR);
      tyko.start(Factory.tree());
      // A request that names no account takes the first one, which a download needs although it does not use it.
      Factory.addText(tyko.tree(), "./DMAcc/any/ServerID", "any");
      tyko.tree().replaceStringValue("./Settings/Apn", arguments[1]);

      long start = System.nanoTime();
      Downloads.start("./Settings/Apn", descriptor -> tyko.engine().notifyDLSessionProceed());
      SessionEvent end;
      try {
        end = listener.end.get(Long.parseLong(arguments[4]), TimeUnit.SECONDS);
      } catch (TimeoutException e) {
        System.err.println("the download did not end within " + arguments[4] + " s");
        System.exit(1);
        return;
      }
      double seconds = (System.nanoTime() - start) / 1e9;

      if (end.state != SessionEvent.State.COMPLETED) {
        System.err.println("the download ended " + end);
        System.exit(1);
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
