package com.ostrel.tyko;

/**
 * Answers the engine's questions about one bootstrap message, on the host thread. An exception aborts the bootstrap.
 */
public interface BootMsgHandler {
  /** The address type that stands for HTTP. */
  int ADDRESS_TYPE_HTTP = 1;

  /** Starts asking the user for the PIN. The answer goes to {@link TykoProxy#notifyUserPinSet}, from any thread. */
  void onPinNeeded();

  /** The secret shared with the network, such as the encoded IMSI: at most 16 bytes. */
  default byte[] getNetworkSecret() {
    throw new TykoException(ResultCode.OPERATION_FAILED);
  }

  /** The type of a server address, for the account's AddrType leaf. */
  default int getAddressType(String address) {
    return ADDRESS_TYPE_HTTP;
  }
}
