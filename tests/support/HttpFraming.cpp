/*
 * Turns a complete HTTP reply held in a string into one with explicit framing, either a
 * Content-Length header or a chunked body. BodyStart finds the split between head and body that
 * HeadOf, BodyOf and WithHeader rely on, and Chunked joins an extended head to a re-encoded body.
 * Framing headers already in the reply are not looked for.
 */
#include "HttpFraming.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace HttpFraming {

namespace {

constexpr const char* HeaderEnd = "\r\n\r\n";
constexpr std::size_t HeaderEndBytes = 4;

std::size_t BodyStart(const std::string& Reply) {
    // The first empty line counts; later ones belong to the body.
    const std::size_t End = Reply.find(HeaderEnd);
    if (End == std::string::npos)
        throw std::invalid_argument("HttpFraming: a reply without a header section");
    return End + HeaderEndBytes;
}

std::string Hex(std::size_t Value) {
    // Two hex digits a byte and the terminating zero hold any value; 26 becomes "1a".
    char Digits[2 * sizeof Value + 1];
    std::snprintf(Digits, sizeof Digits, "%zx", Value);
    return Digits;
}

} // namespace

std::string Chunk(const std::string& Data, const std::string& Extension) {
    // Data must not be empty, because a chunk of size 0 marks the end of the body.
    return Hex(Data.size()) + Extension + "\r\n" + Data + "\r\n";
}

std::string LastChunk(const std::string& Trailer) {
    return "0\r\n" + Trailer + "\r\n";
}

std::string ChunkedBody(const std::string& Body, const std::vector<std::size_t>& Boundaries) {
    std::string Chunks;
    std::size_t From = 0;
    for (std::size_t To : Boundaries) {
        if (To > From && To < Body.size())
            Chunks += Chunk(Body.substr(From, To - From));
        From = std::max(From, std::min(To, Body.size()));
    }
    if (From < Body.size())
        Chunks += Chunk(Body.substr(From));
    return Chunks + LastChunk();
}

std::string ChunkedBody(const std::string& Body, std::size_t ChunkBytes) {
    // ChunkBytes must be above zero, or At never advances. A body of 10 bytes with ChunkBytes 4
    // gives offsets 4 and 8, hence chunks of 4, 4 and 2 bytes.
    std::vector<std::size_t> Boundaries;
    for (std::size_t At = ChunkBytes; At < Body.size(); At += ChunkBytes)
        Boundaries.push_back(At);
    return ChunkedBody(Body, Boundaries);
}

std::string HeadOf(const std::string& Reply) {
    return Reply.substr(0, BodyStart(Reply));
}

std::string BodyOf(const std::string& Reply) {
    return Reply.substr(BodyStart(Reply));
}

std::string WithHeader(const std::string& Reply, const std::string& Field) {
    // Steps back over the CRLF of the empty line: in "A\r\n\r\nB" the body starts at 5 and the
    // field goes in at 3.
    const std::size_t Blank = BodyStart(Reply) - 2;
    return Reply.substr(0, Blank) + Field + "\r\n" + Reply.substr(Blank);
}

std::string WithContentLength(const std::string& Reply) {
    return WithHeader(Reply, "Content-Length: " + std::to_string(BodyOf(Reply).size()));
}

std::string Chunked(const std::string& Reply, const std::vector<std::size_t>& Boundaries) {
    return HeadOf(WithHeader(Reply, "Transfer-Encoding: chunked")) +
           ChunkedBody(BodyOf(Reply), Boundaries);
}

std::string Chunked(const std::string& Reply, std::size_t ChunkBytes) {
    return HeadOf(WithHeader(Reply, "Transfer-Encoding: chunked")) +
           ChunkedBody(BodyOf(Reply), ChunkBytes);
}

} // namespace HttpFraming
