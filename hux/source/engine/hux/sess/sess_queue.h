// The session's three queues of command records. They take no lock: only the step of a session touches them.
#pragma once

#include "sess_cmd.h"
#include "tyko/error.h"

// First in, first out. Owns its records.
struct SessQueue {
  explicit SessQueue(const char* inName) : name(inName) {}
  SessQueue(const SessQueue&) = delete;
  SessQueue& operator=(const SessQueue&) = delete;
  ~SessQueue();

  SessCmd* head = nullptr;
  SessCmd* tail = nullptr;
  const char* name;
};

struct SessQueues {
  SessQueue command{"COMMAND"};  // waiting to be executed
  SessQueue status{"STATUS"};    // waiting for their Status
  SessQueue result{"RESULT"};    // Gets waiting for their Results, and Alerts of the client's own
};

void SESS_queueAddTail(SessQueue& ioQueue, OwnedCmd inCmd);
void SESS_queueAddHead(SessQueue& ioQueue, OwnedCmd inCmd);

// Takes the head out. Null when the queue is empty.
OwnedCmd SESS_queueGetHead(SessQueue& ioQueue);

// These leave the record in its queue. Null when there is none.
SessCmd* SESS_queuePeekHead(const SessQueue& inQueue);
inline SessCmd* SESS_queuePeekNext(const SessCmd& inCmd) { return inCmd.next; }

void SESS_destroyQueue(SessQueue& ioQueue);

// Logs the records. Of an item's data, which may be a secret, only the length is shown.
void SESS_dumpQueue(const SessQueue& inQueue);

// The same for the queues of the session context.
TYKO_Error SESS_initQueues();
void SESS_destroyQueues();
void SESS_dumpQueues();
