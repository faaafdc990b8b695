#pragma once

#include <string>
#include <string_view>

// The least a client can do to fetch a page: connect, one send of the whole
// request, read until the delimiter or the peer's close. What a lookup is
// measured against.
class TReferenceClient {
public:
    // Returns the bytes received (up to and with the delimiter, or up to the
    // close or MaxBytes), or an empty string when no connection was made.
    static std::string Fetch(unsigned short Port, std::string_view Request,
                             std::string_view Delimiter, std::size_t MaxBytes);

    // The request a lookup of Name sends, as one block (Name needs no encoding).
    static std::string LookupRequest(std::string_view Name);
};
