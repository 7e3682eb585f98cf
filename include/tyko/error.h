/* Result codes. */
#ifndef TYKO_ERROR_H_
#define TYKO_ERROR_H_

#include "tyko/base.h"

/* 0 is success. The type is signed and widens with its sign: compare with the names below, since the literal 0x8002
 * does not equal TYKO_ERR_SHUTDOWN. */
typedef int16_t TYKO_Error;
typedef TYKO_Error SmlResult;

/* General. */
#define TYKO_ERR_OK ((TYKO_Error)0x0000)
#define TYKO_ERR_UNSPECIFIED ((TYKO_Error)0x0010)  /* no more specific code applies */
#define TYKO_ERR_NO_MEMORY ((TYKO_Error)0x0011)    /* an allocation failed */
#define TYKO_ERR_INVALID_CALL ((TYKO_Error)0x0012) /* a needed object is missing, or was made twice */
#define TYKO_ERR_SUSPENDED ((TYKO_Error)0x0013)    /* only suspend and resume are taken now */

/* A code from BASE to LAST carries the SyncML status (code - BASE). Exec handlers answer this way. */
#define TYKO_ERR_SYNCML_STATUS_BASE ((TYKO_Error)0x3000)
#define TYKO_ERR_SYNCML_STATUS_LAST ((TYKO_Error)0x3FFF)

/* Data, tree and storage. */
#define TYKO_ERR_BUFFER_OVERFLOW ((TYKO_Error)0x6000)          /* too small; getters still report the full length */
#define TYKO_ERR_INVALID_INPUT ((TYKO_Error)0x6001)            /* bad argument or malformed input */
#define TYKO_ERR_NODE_EXISTS ((TYKO_Error)0x6002)              /* the node is already there */
#define TYKO_ERR_NODE_MISSING ((TYKO_Error)0x6003)             /* no such node or account */
#define TYKO_ERR_PARENT_MISSING ((TYKO_Error)0x6004)           /* no parent, or no ACL up to the root */
#define TYKO_ERR_LEAF_NODE ((TYKO_Error)0x6005)                /* a leaf, or a value of another kind */
#define TYKO_ERR_INTERIOR_NODE ((TYKO_Error)0x6006)            /* an interior node where a leaf is needed */
#define TYKO_ERR_UNKNOWN_PROPERTY ((TYKO_Error)0x6007)         /* the tree has no such property */
#define TYKO_ERR_PERMANENT_NODE ((TYKO_Error)0x6008)           /* cannot be deleted, renamed or retyped */
#define TYKO_ERR_NOT_ALLOWED ((TYKO_Error)0x6009)              /* outside the node's access types */
#define TYKO_ERR_SESSION_STOPPED ((TYKO_Error)0x600A)          /* ended without a failure of its own */
#define TYKO_ERR_NAME_TOO_LONG ((TYKO_Error)0x600B)            /* application name above 246 characters */
#define TYKO_ERR_NO_DIRECT_STORAGE ((TYKO_Error)0x600C)        /* the large object must be collected in memory */
#define TYKO_ERR_FORBIDDEN ((TYKO_Error)0x600D)                /* for node handlers to return */
#define TYKO_ERR_PROPERTY_NOT_REPLACEABLE ((TYKO_Error)0x600E) /* Size, or an interior node's Format */
#define TYKO_ERR_AUTHENTICATION_FAILED ((TYKO_Error)0x6011)    /* either side's credentials were refused */
#define TYKO_ERR_ACL_DENIED ((TYKO_Error)0x6012)               /* the ACL does not grant the command */
#define TYKO_ERR_NO_READ_HANDLER ((TYKO_Error)0x6013)          /* external leaf without a read handler */
#define TYKO_ERR_NO_WRITE_HANDLER ((TYKO_Error)0x6014)         /* external leaf without a write handler */
#define TYKO_ERR_NO_EXEC_HANDLER ((TYKO_Error)0x6015)          /* node without an exec handler */
#define TYKO_ERR_STORAGE_OPEN_FAILED ((TYKO_Error)0x6016)      /* the platform storage gave no item */

/* DM session protocol. */
#define TYKO_ERR_QUEUE_EMPTY ((TYKO_Error)0x6100)           /* the end of a session queue */
#define TYKO_ERR_MISSING_HEADER ((TYKO_Error)0x6101)        /* the message does not start with SyncHdr */
#define TYKO_ERR_MISSING_HEADER_STATUS ((TYKO_Error)0x6102) /* no Status for our header comes first */
#define TYKO_ERR_NOT_SUPPORTED ((TYKO_Error)0x6103)         /* optional feature not supported */
#define TYKO_ERR_UI_BAD_OPTION ((TYKO_Error)0x6105)         /* malformed alert option */
#define TYKO_ERR_UI_MISSING_ITEM ((TYKO_Error)0x6106)       /* alert without its items */
#define TYKO_ERR_UI_BAD_CHOICE ((TYKO_Error)0x6107)         /* choice item without data */
#define TYKO_ERR_BAD_ITEM_DATA ((TYKO_Error)0x6108)         /* item data with a length and no bytes */
#define TYKO_ERR_USER_DECLINED ((TYKO_Error)0x6109)         /* no, cancel, time-out or a failed screen */
#define TYKO_ERR_UI_TOO_MANY_CHOICES ((TYKO_Error)0x610A)   /* more than 32 choices */
#define TYKO_ERR_SERVER_ABORT ((TYKO_Error)0x610B)          /* the server sent Alert 1223 */
#define TYKO_ERR_STATUS_ALREADY_SET ((TYKO_Error)0x610C)    /* the item is already answered */
#define TYKO_ERR_OBJECT_TOO_LARGE ((TYKO_Error)0x610D)      /* a result above the server's MaxObjSize */
#define TYKO_ERR_CLIENT_COMMAND_FAILED ((TYKO_Error)0x610E) /* the server refused a command of ours */

/* Notifications, bootstrap, triggers and package size. */
#define TYKO_ERR_BAD_NOTIFICATION ((TYKO_Error)0x6200)        /* malformed notification */
#define TYKO_ERR_BAD_NOTIFICATION_DIGEST ((TYKO_Error)0x6201) /* its digest does not match */
#define TYKO_ERR_BOOT_AUTH_FAILED ((TYKO_Error)0x6202)        /* the bootstrap's MAC does not match */
#define TYKO_ERR_BOOT_BAD_PIN ((TYKO_Error)0x6205)            /* PIN of the wrong length */
#define TYKO_ERR_BOOT_UNKNOWN_SEC ((TYKO_Error)0x6206)        /* unknown security method */
#define TYKO_ERR_BOOT_BAD_MAC ((TYKO_Error)0x6207)            /* the MAC is not 40 hexadecimal digits */
#define TYKO_ERR_BOOT_BAD_MESSAGE ((TYKO_Error)0x6208)        /* malformed or refused bootstrap */
#define TYKO_ERR_BOOT_UNKNOWN_PROFILE ((TYKO_Error)0x6209)    /* neither plain nor WAP */
#define TYKO_ERR_UNKNOWN_TRIGGER ((TYKO_Error)0x6210)         /* no state machine handles the type */
#define TYKO_ERR_BOOT_SINGLE_ACCOUNT ((TYKO_Error)0x6212)     /* refused in single-account mode */
#define TYKO_ERR_BOOT_NO_DM_APPLICATION ((TYKO_Error)0x6213)  /* the document has no w7 application */
#define TYKO_ERR_PACKAGE_TOO_LARGE ((TYKO_Error)0x6214)       /* larger than the package store allows */

/* Transport. Codes from COMMS_NON_FATAL up to, not including, COMMS_HTTP_ERROR are retried. */
#define TYKO_ERR_COMMS_BAD_HOST ((TYKO_Error)0x6300)   /* no usable host or scheme in the URL */
#define TYKO_ERR_COMMS_FATAL ((TYKO_Error)0x6302)      /* not worth retrying */
#define TYKO_ERR_COMMS_NON_FATAL ((TYKO_Error)0x6303)  /* worth retrying */
#define TYKO_ERR_COMMS_HTTP_ERROR ((TYKO_Error)0x6340) /* unexpected HTTP status */

/* Session outcomes, download and state. */
#define TYKO_ERR_OPERATION_FAILED ((TYKO_Error)0x6401)  /* cannot be carried out */
#define TYKO_ERR_REGISTRY_FAILED ((TYKO_Error)0x6402)   /* a platform registry call failed */
#define TYKO_ERR_CANCELLED ((TYKO_Error)0x6404)         /* cancelled, or the PIN was refused */
#define TYKO_ERR_BAD_URL ((TYKO_Error)0x6406)           /* bad URL or Location, or too many redirects */
#define TYKO_ERR_DL_BAD_DESCRIPTOR ((TYKO_Error)0x6407) /* bad descriptor, or an object of another size */
#define TYKO_ERR_DL_OBJECT_CHANGED ((TYKO_Error)0x6408) /* the object changed before it was resumed */
#define TYKO_ERR_INVALID_STATE ((TYKO_Error)0x6500)     /* not valid in the current state */

/* Handler outcomes, scheduler and containers. */
#define TYKO_ERR_DELIVERED_NOT_PROCESSED ((TYKO_Error)0x7210) /* for node handlers: SyncML status 210 */
#define TYKO_ERR_SHUTDOWN ((TYKO_Error)0x8002)                /* the engine is stopping or has stopped */
#define TYKO_ERR_INDEX_OUT_OF_RANGE ((TYKO_Error)0x8003)      /* index past the end of a map */

/* The SyncML toolkit's codes, which the engine passes on unchanged. */
#define SML_ERR_OK ((TYKO_Error)0x0000)
#define SML_ERR_UNSPECIFIED ((TYKO_Error)0x0010)           /* no more specific code applies */
#define SML_ERR_NO_MEMORY ((TYKO_Error)0x0011)             /* out of memory or space */
#define SML_ERR_WRONG_USE ((TYKO_Error)0x0013)             /* NULL argument, or a call out of order */
#define SML_ERR_NOT_FOUND ((TYKO_Error)0x0020)             /* unknown name or handle */
#define SML_ERR_BAD_SIZE ((TYKO_Error)0x0021)              /* more bytes than are free or used */
#define SML_ERR_BAD_HANDLE ((TYKO_Error)0x0022)            /* invalid workspace handle */
#define SML_ERR_UNKNOWN_INSTANCE ((TYKO_Error)0x1002)      /* unknown instance, or no message being built */
#define SML_ERR_NOT_HANDLED ((TYKO_Error)0x1003)           /* no callback for a decoded command */
#define SML_ERR_ALREADY_INITIALISED ((TYKO_Error)0x1004)   /* the toolkit is already initialised */
#define SML_ERR_MISSING_ELEMENT ((TYKO_Error)0x2001)       /* a required element is missing */
#define SML_ERR_BUFFER_FULL ((TYKO_Error)0x2002)           /* does not fit into this message */
#define SML_ERR_BAD_PCDATA_TYPE ((TYKO_Error)0x2003)       /* content type not allowed here */
#define SML_ERR_BAD_LIST_TYPE ((TYKO_Error)0x2004)         /* unknown list kind */
#define SML_ERR_BAD_TAG_TYPE ((TYKO_Error)0x2005)          /* unknown tag kind */
#define SML_ERR_UNKNOWN_ENCODING ((TYKO_Error)0x2007)      /* neither WBXML nor XML */
#define SML_ERR_UNKNOWN_TAG ((TYKO_Error)0x2008)           /* unknown tag, code page or command */
#define SML_ERR_WBXML_VERSION ((TYKO_Error)0x200A)         /* WBXML version other than 1.1 to 1.3 */
#define SML_ERR_UNEXPECTED ((TYKO_Error)0x200B)            /* unexpected element, or a missing child */
#define SML_ERR_BAD_CONTENT ((TYKO_Error)0x200C)           /* invalid element content */
#define SML_ERR_WBXML_STRUCTURE ((TYKO_Error)0x200E)       /* bad string-table index or end token */
#define SML_ERR_WBXML_TOKEN ((TYKO_Error)0x200F)           /* no WBXML token for this content */
#define SML_ERR_UNKNOWN_NAMESPACE ((TYKO_Error)0x2011)     /* unknown XML namespace */
#define SML_ERR_END_OF_BUFFER ((TYKO_Error)0x2012)         /* the input ended inside a token */
#define SML_ERR_XML_SYNTAX ((TYKO_Error)0x2013)            /* XML syntax error */
#define SML_ERR_BAD_EXTENSION ((TYKO_Error)0x2016)         /* unknown extension kind */
#define SML_ERR_PREFIX_MISMATCH ((TYKO_Error)0x2017)       /* tag without the declared prefix */
#define SML_ERR_WORKSPACE_FULL ((TYKO_Error)0x3001)        /* all four workspace buffers are in use */
#define SML_ERR_UNKNOWN_PROTO_ELEMENT ((TYKO_Error)0x7001) /* unknown kind of structure */

#endif /* TYKO_ERROR_H_ */
