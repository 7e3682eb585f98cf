/**
 * The Java host of the Tyko engine. An application starts at {@link com.ostrel.tyko.Tyko}.
 *
 * <p>The native library finds the {@code *Proxy} classes, their native methods and the methods that it calls back by
 * name and signature, so a code shrinker must keep them all. The host uses only Java 8 APIs that Android has too (API
 * level 26).
 */
package com.ostrel.tyko;
