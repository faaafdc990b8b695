#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Builds the framed forms of a whole reply (status line, header section, body),
// as HTTP/1.1 servers send them, for the loopback servers of the tests.
namespace HttpFraming {

// "Size[Extension]\r\nData\r\n" for one chunk.
std::string Chunk(const std::string& Data, const std::string& Extension = "");
// The last chunk, the trailer fields (each ending in CRLF) and the final CRLF.
std::string LastChunk(const std::string& Trailer = "");
// Body split into chunks at the given ascending offsets, then the last chunk.
std::string ChunkedBody(const std::string& Body, const std::vector<std::size_t>& Boundaries);
// Body in chunks of ChunkBytes each (the last one shorter), then the last chunk.
std::string ChunkedBody(const std::string& Body, std::size_t ChunkBytes);

// The header section and the body of a whole reply (split after its empty line).
std::string HeadOf(const std::string& Reply);
std::string BodyOf(const std::string& Reply);
// Reply with the header line Field (without line end) added at the end of its
// header section, before the empty line.
std::string WithHeader(const std::string& Reply, const std::string& Field);
// Reply with a Content-Length header that frames its body.
std::string WithContentLength(const std::string& Reply);
// Reply with its body sent chunked, split at Boundaries.
std::string Chunked(const std::string& Reply, const std::vector<std::size_t>& Boundaries);
std::string Chunked(const std::string& Reply, std::size_t ChunkBytes);

} // namespace HttpFraming
