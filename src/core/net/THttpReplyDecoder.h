#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How a receive finds the end of a reply.
enum class TReplyFraming {
    // A reply that begins with "HTTP/" is read as its headers frame it: the body
    // runs for Content-Length bytes, in chunks (chunked transfer coding), or to
    // the close. Anything else is read raw.
    Http,
    // The bytes up to the delimiter, whatever they are.
    Raw,
};

// Turns the bytes of one reply, fed in pieces as they arrive, into the reply's
// text, and says where the reply ends, so that a reader takes nothing off the
// connection beyond it.
//
// Raw, the text is the bytes up to the first exact occurrence of the delimiter.
// Framed as HTTP, the text is the status line and header section as received,
// then the body with the transfer coding removed (no chunk-size line, extension
// or trailer reaches it); the reply ends at the first exact occurrence of the
// delimiter in the decoded body or at the end of the message, whichever comes
// first. Interim (1xx) replies stay in the text, followed by the final one.
// Framing that breaks (a malformed chunk) ends the reply with the text decoded
// until then. The delimiter itself is never part of the text.
//
// The decoder holds no limits of its own: the caller bounds what it feeds.
class THttpReplyDecoder {
public:
    THttpReplyDecoder(std::string_view Delimiter, TReplyFraming Framing);

    // Takes the bytes that follow those taken so far. Returns how many of them
    // belong to the reply: all of them, unless the reply ended inside Bytes.
    // Once Finished(), takes none.
    std::size_t Take(std::string_view Bytes);
    // The delimiter or the end of the message has been reached, or the framing broke.
    bool Finished() const { return FState == TState::Finished; }
    const std::string& Text() const { return FText; }
    // The text, moved out; the decoder is finished afterwards.
    std::string TakeText();

private:
    enum class TState {
        Protocol,           // the first bytes, until they show whether this is HTTP
        HeaderLine,         // a status or header line
        Body,               // body bytes, up to FBodyLeft of them
        ChunkSize,          // the hexadecimal digits of a chunk-size line
        ChunkSizeSpace,     // blanks after the digits
        ChunkExtension,     // the rest of a chunk-size line after ';'
        ChunkSizeCr,        // a CR that must be followed by LF
        ChunkDataEnd,       // the line end after a chunk's data
        ChunkDataEndCr,     // its CR has come, LF must follow
        TrailerLineStart,   // start of a trailer line (an empty one ends the message)
        TrailerLine,        // inside a trailer field
        TrailerLineStartCr, // a CR at the start of a trailer line
        Finished,
    };
    // Header fields that frame the body.
    enum class TField { Other, ContentLength, TransferEncoding };
    static constexpr std::uint64_t Unbounded = UINT64_MAX;

    void AppendText(std::string_view Bytes);
    std::size_t TakeProtocol(std::string_view Bytes);
    std::size_t TakeHeaderBytes(std::string_view Bytes);
    std::size_t TakeBody(std::string_view Bytes);
    // One byte of chunk framing (size line, data end or trailer); false, and
    // finished, when the byte breaks the framing.
    bool TakeChunkFramingByte(char Byte);
    void EndHeaderLine();
    void EndFieldLine();
    void EndHeaderSection();
    // The body's length as the header section frames it, or Unbounded.
    std::uint64_t BodyLength() const;
    void StartBody(std::uint64_t Length);
    void StartChunkSizeLine();
    void EndChunkSizeLine();
    void Finish() { FState = TState::Finished; }

    std::string FDelimiter;
    TState FState;
    std::string FText;
    // Where in FText the current reply's status line, header line and body begin.
    std::size_t FReplyStart = 0;
    std::size_t FLineStart = 0;
    std::size_t FBodyStart = 0;
    std::uint64_t FBodyLeft = 0;
    bool FChunked = false;
    std::uint64_t FChunkSize = 0;
    int FChunkDigits = 0;
    // The framing fields of the header section, folded lines joined.
    TField FCurrentField = TField::Other;
    std::string FCurrentValue;
    std::string FContentLength;
    bool FHasContentLength = false;
    std::string FTransferEncoding;
    bool FHasTransferEncoding = false;
};
