/* native_host URL: counts its starts in the tree, and runs a DM session with the server at that http URL. It keeps
 * tree.xml in the current folder, which begins as a copy of the one beside this file. Its account is one for the
 * demo's server, which `scripts/demo --serve` starts at http://127.0.0.1:8080/dm. */
#include <pthread.h>
#include <semaphore.h>
#include <stdio.h>
#include <stdlib.h>
#include <tyko/engine.h>
#include <tyko/log.h>
#include <tyko/platform_wakeup.h>
#include <tyko/session.h>
#include <tyko/tree.h>

static sem_t wakeUp, sessionEnd;
static TYKO_Error sessionResult;

bool TYKO_PL_Async_signal(void* inWakeUp) { return sem_post(inWakeUp) == 0; }

static void* hostThread(void* inWakeUp) {
  do {
    sem_wait(inWakeUp);
  } while (TYKO_run() != TYKO_ERR_SHUTDOWN);
  return NULL;
}

static void observe(TYKO_SessionType inType, TYKO_SessionState inState, TYKO_Error inLastError, uint32_t inReserved,
                    TYKO_SessionContext** ioContext) {
  (void)inType, (void)inReserved, (void)ioContext;
  if (inState != TYKO_SESSION_STATE_STARTED) sessionResult = inLastError;
}

/* The engine releases a request's data whether its session ran or the request was dropped. */
static void release(void* inSemaphore) { sem_post(inSemaphore); }

static void check(const char* inWhat, TYKO_Error inResult) {
  if (inResult == TYKO_ERR_OK) return;
  fprintf(stderr, "Could not %s: 0x%04X\n", inWhat, (unsigned)inResult);
  exit(EXIT_FAILURE);
}

static void countStart(void) {
  uint32_t starts = 0;
  check("read the counter", TYKO_Tree_getUintValue("./Starts", &starts));
  check("count", TYKO_Tree_replaceUintValue("./Starts", ++starts));
  check("store the tree", TYKO_Tree_writeToPersistentStorage());
  printf("Tyko %s, start number %u\n", TYKO_getVersion(), (unsigned)starts);
}

static void runSession(const char* inUrl) {
  check("set the address", TYKO_Tree_replaceStringValue("./DMAcc/operator/AppAddr/main/Addr", inUrl));
  TYKO_SessionContext* request = TYKO_createSessionContext(NULL, &sessionEnd);
  check("make a request", request ? TYKO_ERR_OK : TYKO_ERR_NO_MEMORY);
  request->releaseData = release;
  sessionResult = TYKO_ERR_UNSPECIFIED;
  check("ask for a session", TYKO_triggerDMSession(NULL, NULL, NULL, 0, request));
  sem_wait(&sessionEnd);
  check("complete the session", sessionResult);

  char apn[64];
  uint32_t length = sizeof apn;
  check("read the APN", TYKO_Tree_getStringValue("./Apn", apn, &length));
  printf("The session is complete, and ./Apn is %.*s\n", (int)length, apn);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("Usage: native_host URL\n", stderr);
    return EXIT_FAILURE;
  }
  pthread_t thread;
  sem_init(&wakeUp, 0, 0);
  sem_init(&sessionEnd, 0, 0);
  check("create the engine", TYKO_create(&wakeUp));
  check("listen", TYKO_registerSessionStateObserver(observe));
  check("log errors and warnings", TYKO_UTL_Logger_setDefaultLevel(TYKO_LOG_WARNING)); /* TYKO_LOG_VERBOSE: all */
  check("start on tree.xml", TYKO_start());
  check("start a thread", pthread_create(&thread, NULL, hostThread, &wakeUp) ? TYKO_ERR_UNSPECIFIED : TYKO_ERR_OK);

  countStart();
  runSession(argv[1]);

  TYKO_stop();
  sem_post(&wakeUp);
  pthread_join(thread, NULL);
  TYKO_destroy();
  return EXIT_SUCCESS;
}
