// The SyncML texts of the authentication types.
#pragma once

inline constexpr char CONST_auth_none[] = "syncml:auth-none";
inline constexpr char CONST_auth_basic[] = "syncml:auth-basic";
inline constexpr char CONST_auth_md5[] = "syncml:auth-md5";
inline constexpr char CONST_auth_hmac[] = "syncml:auth-MAC";
