// The socket error codes and texts the client reports, and the map from the
// C library's errno values and resolver results onto those codes, so that the
// same texts come out on every platform.
#include "connection/socket_error_table.h"
#include "connection/socket_helpers.h"

#include <netdb.h>
#include <cerrno>

namespace nw {
namespace {

// One code with its text. The texts are string literals, so pointers to them stay valid for the
// whole run.
struct ErrorRow {
    int code;
    const char *text;
};

// Searched in this order.
constexpr ErrorRow kErrorTable[] = {
    {0, "No error"},
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open sockets"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Net connection reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references, can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disc quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network subsystem is unavailable"},
    {10092, "Winsock version not supported"},
    {10093, "Winsock not yet initialized"},
    {11001, "Host not found"},
    {11002, "Non-authoritative host not found"},
    {11003, "Non-recoverable errors"},
    {11004, "Valid name, no data record of requested type"},
    {10101, "Graceful disconnect in progress"},
    {10107, "System call failure"},
    {8, "Insufficient memory available"},
    {995, "Overlapped operation aborted"},
    {996, "Overlapped I/O object not signalled"},
    {997, "Overlapped I/O will complete later"},
    {87, "One or more parameters are invalid"},
    {6, "Event object handle not valid"},
};
// Ties the table to its 59 rows, so a row lost or added by accident stops the build. Change the
// number together with the table.
static_assert(sizeof kErrorTable / sizeof kErrorTable[0] == 59);

}  // namespace

// Returns the text of the first row with this code, in a plain scan that is short enough for an
// error path. The result is never null: a code without a row, such as 12345, gives "unknown
// error". The caller must not free it.
const char *SocketErrorTableText(int code) {
    for (const ErrorRow &row : kErrorTable) {
        if (row.code == code) return row.text;
    }
    return "unknown error";
}

// Turns an errno value into a code that has a row in the table above, so ECONNREFUSED becomes
// 10061 and then reads "Connection refused". Pass the value saved right after the failing call,
// since later library calls may overwrite errno.
int SocketErrorCodeFromErrno(int err) {
    switch (err) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    // Shares its code with EACCES, as the table has a single text for a refused permission.
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    // The limit of the whole system and the limit of the process (EMFILE) are reported alike.
    case ENFILE: return 10024;
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ. On Linux they are equal, and a second case label
    // with the same value would not compile.
    case EWOULDBLOCK: return 10035;
#endif
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
#if EOPNOTSUPP != ENOTSUP
    // Guarded for the same reason: Linux gives ENOTSUP and EOPNOTSUPP one value.
    case ENOTSUP: return 10045;
#endif
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case EPIPE: return 10058;  // a send on a connection that is shut down or gone
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    // No errno value is mapped to 10067, so the codes step from 10066 to 10068 here.
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    // Out of memory has its code outside the 10000 range, and the resolver map below uses the same
    // 8 for EAI_MEMORY.
    case ENOMEM: return 8;
    default: return 10107;  // any other failing call
    }
}

// The resolver has its own result numbers, separate from errno, so they need a map of their own.
// err matters only when result is EAI_SYSTEM: with ETIMEDOUT in err that gives 10060, while
// EAI_NONAME gives 11001 whatever err holds.
int SocketErrorCodeFromResolver(int result, int err) {
    switch (result) {
    case 0: return 0;
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
#ifdef EAI_NODATA
    // This name and EAI_ADDRFAMILY are extensions that some C libraries leave out, hence the
    // preprocessor guards. Both mean that the host is known but has no usable address, so they
    // share 11004.
    case EAI_NODATA: return 11004;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return 11004;
#endif
    case EAI_MEMORY: return 8;
    case EAI_SYSTEM: return SocketErrorCodeFromErrno(err);
    // An unlisted result counts as a non-recoverable lookup error, not as the general 10107 that
    // unlisted errno values get.
    default: return 11003;
    }
}

}  // namespace nw
