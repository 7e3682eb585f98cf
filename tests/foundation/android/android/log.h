// A stand-in for the platform's log header, for the test that builds the log sink as it is built for Android. It
// declares only the call that the sink makes, as the sink expects it.
#pragma once

extern "C" int __android_log_print(int inPriority, const char* inTag, const char* inFormat, ...)
    __attribute__((format(printf, 3, 4)));
