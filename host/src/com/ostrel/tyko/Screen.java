package com.ostrel.tyko;

import java.util.Arrays;
import java.util.Collections;
import java.util.List;

/**
 * Something that a server wants shown to the user. Answer it from any thread. Only the first answer counts, and none
 * does once the session has ended, so a late tap cannot answer another question.
 */
public abstract class Screen {
  /** May be null. */
  public final String text;
  /**
   * How long to show it at least and at most; 0 when the server does not say, never negative: a server's time beyond
   * the largest int is refused as malformed. The application keeps the time.
   */
  public final int minSeconds, maxSeconds;

  final MmiProxy mmi;

  private Screen(MmiProxy mmi, String text, int minSeconds, int maxSeconds) {
    this.mmi = mmi;
    this.text = text;
    this.minSeconds = minSeconds;
    this.maxSeconds = maxSeconds;
  }

  public final void cancel() {
    mmi.answer(this, mmi::tykoNotifyCancelEvent);
  }

  /** The user did not answer within {@link #maxSeconds}. */
  public final void timeOut() {
    mmi.answer(this, mmi::tykoNotifyTimeoutEvent);
  }

  /** A text to read. */
  public static final class Message extends Screen {
    /** The engine's kind of message, 0 to 2. A server's is 1. */
    public final int kind;

    Message(MmiProxy mmi, String text, int minSeconds, int maxSeconds, int kind) {
      super(mmi, text, minSeconds, maxSeconds);
      this.kind = kind;
    }

    public void dismiss() {
      mmi.answer(this, mmi::tykoNotifyInfoMsgClosed);
    }
  }

  /** A question to answer with yes or no. */
  public static final class Confirmation extends Screen {
    public static final int DEFAULT_NONE = 0, DEFAULT_NO = 1, DEFAULT_YES = 2;

    public final int defaultAnswer;

    Confirmation(MmiProxy mmi, String text, int minSeconds, int maxSeconds, int defaultAnswer) {
      super(mmi, text, minSeconds, maxSeconds);
      this.defaultAnswer = defaultAnswer;
    }

    public void answer(boolean accepted) {
      mmi.answer(this, () -> mmi.tykoNotifyConfirmationResult(accepted));
    }
  }

  /** A text to enter. A type or length is 0 when the server does not give it; a length is never negative. */
  public static final class Input extends Screen {
    public static final int ALPHANUMERIC = 1, NUMERIC = 2, DATE = 3, TIME = 4, PHONE_NUMBER = 5, IP_ADDRESS = 6;
    public static final int ECHO_TEXT = 1, ECHO_PASSWORD = 2;

    public final int inputType, echoType, maxLength;
    /** May be null. */
    public final String defaultText;

    Input(MmiProxy mmi, String text, int minSeconds, int maxSeconds, int inputType, int echoType, int maxLength,
        String defaultText) {
      super(mmi, text, minSeconds, maxSeconds);
      this.inputType = inputType;
      this.echoType = echoType;
      this.maxLength = maxLength;
      this.defaultText = defaultText;
    }

    public void answer(String entered) {
      mmi.answer(this, () -> mmi.tykoNotifyInputResult(entered));
    }
  }

  /** A list to choose from. In a selection, bit 0 stands for the first item. */
  public static final class Choice extends Screen {
    public final List<String> items;
    public final int defaultSelection;
    public final boolean isMultiple;

    Choice(MmiProxy mmi, String text, int minSeconds, int maxSeconds, String[] items, int defaultSelection,
        boolean isMultiple) {
      super(mmi, text, minSeconds, maxSeconds);
      this.items = Collections.unmodifiableList(Arrays.asList(items));
      this.defaultSelection = defaultSelection;
      this.isMultiple = isMultiple;
    }

    public void answer(int selection) {
      mmi.answer(this, () -> mmi.tykoNotifyChoicelistSeclectionResult(selection));
    }
  }
}
