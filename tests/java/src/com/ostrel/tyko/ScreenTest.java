package com.ostrel.tyko;

import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.example.server.Command;
import java.util.List;
import java.util.Map;
import java.util.function.Consumer;
import org.junit.jupiter.api.Test;

/** The test's thread plays the user, so every answer comes from another thread than the engine's. */
class ScreenTest extends EngineFixture {
  @Test
  void eachKindOfScreenIsShownAndAnswered() throws Exception {
    startWithAccount();
    Command display = Command.screen(Command.DISPLAY, "MINDT=2&MAXDT=9", "Hello \uD83D\uDE00");
    Command confirm = Command.screen(Command.CONFIRM, "DR=1", "Sure?");
    Command input = Command.screen(Command.INPUT, "IT=P&ET=P&MAXLEN=12&DR=%2B44", "Number?");
    Command one = Command.screen(Command.CHOOSE_ONE, "DR=2", "Colour?", "red", "gr\u00FCn", "blue");
    Command many = Command.screen(Command.CHOOSE_MANY, "DR=1-3", "Days?", "Mon", "Tue", "Wed");
    trigger(display, confirm, input, one, many);

    Screen.Message message = (Screen.Message) await(screens);
    assertEquals(List.of("Hello \uD83D\uDE00", 2, 9, 1),
        List.of(message.text, message.minSeconds, message.maxSeconds, message.kind));
    message.dismiss();

    Screen.Confirmation confirmation = (Screen.Confirmation) await(screens);
    assertEquals(Screen.Confirmation.DEFAULT_YES, confirmation.defaultAnswer);
    // A second tap on the screen before is no answer to this one.
    message.cancel();
    confirmation.answer(true);

    Screen.Input field = (Screen.Input) await(screens);
    assertEquals(List.of(Screen.Input.PHONE_NUMBER, Screen.Input.ECHO_PASSWORD, 12, "+44"),
        List.of(field.inputType, field.echoType, field.maxLength, field.defaultText));
    field.answer("Zo\u00EB \uD83D\uDC4D");

    Screen.Choice single = (Screen.Choice) await(screens);
    assertEquals(List.of(List.of("red", "gr\u00FCn", "blue"), 0b010, false),
        List.of(single.items, single.defaultSelection, single.isMultiple));
    single.answer(0b100);

    Screen.Choice multiple = (Screen.Choice) await(screens);
    assertEquals(List.of(0b101, true), List.of(multiple.defaultSelection, multiple.isMultiple));
    multiple.answer(0b011);

    assertCompletes();
    List.of(display, confirm, input, one, many)
        .forEach(command -> assertEquals(200, command.status(), command::toString));
    assertEquals(List.of("Zo\u00EB \uD83D\uDC4D"), input.data());
    assertEquals(List.of("3"), one.data());
    assertEquals(List.of("1", "2"), many.data());
  }

  @Test
  void theServerHearsHowAQuestionWasRefused() throws Exception {
    startWithAccount();
    Map<Integer, Consumer<Screen.Confirmation>> refusals =
        Map.of(304, screen -> screen.answer(false), 214, Screen::cancel, 408, Screen::timeOut);
    for (int status : refusals.keySet()) {
      Command confirm = Command.screen(Command.CONFIRM, "", "Sure?");
      trigger(confirm);
      refusals.get(status).accept((Screen.Confirmation) await(screens));
      assertCompletes();
      assertEquals(status, confirm.status());
    }
  }

  @Test
  void aScreenThatThrowsOrIsNotHandledDoesNotStallTheSession() throws Exception {
    listener = new TykoListener() {
      @Override
      public void onSessionEvent(SessionEvent event) {
        events.add(event);
      }

      @Override
      public void onConfirmation(Screen.Confirmation screen) {
        throw new IllegalStateException("No display");
      }
    };
    startWithAccount();
    assertEquals(500, statusOf(Command.screen(Command.CONFIRM, "", "Sure?")));
    assertEquals(214, statusOf(Command.screen(Command.INPUT, "", "Name?")));
  }
}
