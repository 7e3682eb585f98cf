package com.ostrel.tyko.example.server;

import static java.nio.charset.StandardCharsets.UTF_8;

import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.security.SecureRandom;
import java.util.Base64;

/**
 * How one side proves itself with "syncml:auth-md5", or with "syncml:auth-basic": a name, a password, and for the
 * digest the nonce that the other side gave.
 */
public final class Credentials {
  static final String TYPE = "syncml:auth-md5";
  static final String BASIC_TYPE = "syncml:auth-basic";

  public final String name;
  public final String password;
  private volatile byte[] nonce;

  Credentials(String name, String password, String firstNonce) {
    this.name = name;
    this.password = password;
    nonce = firstNonce.getBytes(UTF_8);
  }

  public byte[] nonce() {
    return nonce.clone();
  }

  /** B64(name:password). */
  String basic() {
    return Base64.getEncoder().encodeToString((name + ":" + password).getBytes(UTF_8));
  }

  /** B64(MD5(B64(MD5(name:password)):nonce)). */
  String digest() {
    return base64Md5(secret(), nonce);
  }

  /** A notification's digest: MD5(B64(MD5(name:password)):nonce:B64(MD5(content))). */
  byte[] sign(byte[] content) {
    return Base64.getDecoder().decode(base64Md5(secret(), nonce, (":" + base64Md5(content)).getBytes(UTF_8)));
  }

  void takeNonce(String base64) {
    nonce = Base64.getMimeDecoder().decode(base64);
  }

  /** Returns the new nonce in base64. */
  String renewNonce() {
    byte[] fresh = new byte[16];
    new SecureRandom().nextBytes(fresh);
    nonce = fresh;
    return Base64.getEncoder().encodeToString(fresh);
  }

  private byte[] secret() {
    return (base64Md5((name + ":" + password).getBytes(UTF_8)) + ":").getBytes(UTF_8);
  }

  private static String base64Md5(byte[]... pieces) {
    try {
      MessageDigest md5 = MessageDigest.getInstance("MD5");
      for (byte[] piece : pieces) {
        md5.update(piece);
      }
      return Base64.getEncoder().encodeToString(md5.digest());
    } catch (NoSuchAlgorithmException e) {
      throw new IllegalStateException(e);
    }
  }
}
