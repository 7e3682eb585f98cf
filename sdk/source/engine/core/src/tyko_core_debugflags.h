// The engine debug flags: all that the trace, far below, needs of the core. They are computed from the log levels at
// every start.
#pragma once

#include "tyko/base.h"

using HUX_DebugFlags = uint32_t;

constexpr HUX_DebugFlags HUX_DEBUG_ENGINE = 0x1;            // base64, session driver, tree manager, XML scanner
constexpr HUX_DebugFlags HUX_DEBUG_SESSION = 0x2;           // engine control, command handling, transport, bootstrap
constexpr HUX_DebugFlags HUX_DEBUG_TRIGGER = 0x4;           // bootstrap authentication and notifications
constexpr HUX_DebugFlags HUX_DEBUG_MESSAGE = 0x10;          // DM messages sent and received
constexpr HUX_DebugFlags HUX_DEBUG_CONNECTION_NODE = 0x40;  // connection-node lookups
constexpr HUX_DebugFlags HUX_DEBUG_TREE = 0x80;             // the tree store
constexpr HUX_DebugFlags HUX_DEBUG_AUTH = 0x100;            // session set-up and authentication
constexpr HUX_DebugFlags HUX_DEBUG_SESSION_QUEUE = 0x200;   // not tested: the queues write through the logger
constexpr HUX_DebugFlags HUX_DEBUG_WBXML = 0x400;           // the provisioning decoder
constexpr HUX_DebugFlags HUX_DEBUG_DOWNLOAD = 0x800;        // the download engine

// Null while the engine adapter does not exist.
HUX_DebugFlags* TYKO_CORE_HUXContext_getDebugData();
