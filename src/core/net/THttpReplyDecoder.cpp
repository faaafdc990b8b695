/*
 * Turns the bytes of a reply, handed over in pieces of any size, into one text: the header lines
 * as received, then the body without its chunk framing. Take passes each piece to the step for the
 * current FState, which keeps the place between pieces, so a split may fall anywhere. The header
 * fields decide whether chunks, a length or the close ends the body. Decoding stops earlier at the
 * delimiter, which is dropped from the text, or at a byte that chunked framing cannot hold.
 * FReplyStart, FLineStart and FBodyStart are offsets into FText, so they survive its
 * reallocations.
 */
#include "THttpReplyDecoder.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <optional>
#include <utility>

namespace {

constexpr std::string_view ProtocolPrefix = "HTTP/";
// The names and the coding below must stay in lower case: EqualsIgnoringCase folds only the
// received text.
constexpr std::string_view ContentLengthName = "content-length";
constexpr std::string_view TransferEncodingName = "transfer-encoding";
constexpr std::string_view ChunkedCoding = "chunked";
constexpr int StatusCodeDigits = 3;
// Replies with these statuses end with their header section.
constexpr int FirstInterimStatus = 100;
constexpr int FirstFinalStatus = 200;
constexpr int NoContentStatus = 204;
constexpr int NotModifiedStatus = 304;
constexpr int HexBase = 16;

bool IsBlank(char Byte) {
    return Byte == ' ' || Byte == '\t';
}

std::string_view TrimBlanks(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// Folds ASCII letters only and ignores the locale, so other bytes compare as they are.
char AsciiLower(char Byte) {
    return Byte >= 'A' && Byte <= 'Z' ? static_cast<char>(Byte - 'A' + 'a') : Byte;
}

// Lower must already be in lower case; a capital in it would match nothing.
bool EqualsIgnoringCase(std::string_view Text, std::string_view Lower) {
    return Text.size() == Lower.size() &&
           std::equal(Text.begin(), Text.end(), Lower.begin(),
                      [](char Left, char Right) { return AsciiLower(Left) == Right; });
}

// Returns -1 for a byte that is no hex digit, which is how the chunk-size state notices that the
// digits have ended.
int HexValue(char Byte) {
    if (Byte >= '0' && Byte <= '9')
        return Byte - '0';
    if (Byte >= 'a' && Byte <= 'f')
        return Byte - 'a' + 10;
    if (Byte >= 'A' && Byte <= 'F')
        return Byte - 'A' + 10;
    return -1;
}

// The three-digit status code of a status line, or 0 when it has none.
int StatusCode(std::string_view Line) {
    // In "HTTP/1.1 200 OK" the space is at 8, so the line needs at least 12 bytes and the digits
    // are those at 9 to 11.
    const std::size_t Space = Line.find(' ');
    if (Space == std::string_view::npos || Line.size() < Space + 1 + StatusCodeDigits)
        return 0;
    const std::string_view Digits = Line.substr(Space + 1, StatusCodeDigits);
    int Code = 0;
    auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Code);
    // All three bytes must be consumed: "20 " stops after two and gives 0, which matches none of
    // the special statuses, so the body is then framed by the header fields alone.
    return Error == std::errc{} && End == Digits.data() + Digits.size() ? Code : 0;
}

// A comma-separated list of equal decimal lengths ("42" or "42, 42"), as sent
// in one or more Content-Length fields. Anything else frames nothing.
std::optional<std::uint64_t> ParseContentLength(std::string_view List) {
    std::optional<std::uint64_t> Length;
    for (;;) {
        const std::size_t Comma = List.find(',');
        const std::string_view Element = TrimBlanks(List.substr(0, Comma));
        std::uint64_t Value = 0;
        auto [End, Error] = std::from_chars(Element.data(), Element.data() + Element.size(), Value);
        // An empty element, as in "42,", trailing text, a number too large for 64 bits or a second
        // length that differs, as in "42, 43", discards the whole list.
        if (Element.empty() || Error != std::errc{} || End != Element.data() + Element.size() ||
            Element.front() == '-' || (Length && *Length != Value))
            return std::nullopt;
        Length = Value;
        if (Comma == std::string_view::npos)
            return Length;
        List.remove_prefix(Comma + 1);
    }
}

// The body is chunked when chunked is the last transfer coding applied.
bool EndsInChunked(std::string_view List) {
    // Only the element after the last comma counts: "gzip, chunked" is chunked, while "chunked,
    // gzip" is not and is read to the close.
    const std::size_t Comma = List.rfind(',');
    const std::string_view Last =
        TrimBlanks(Comma == std::string_view::npos ? List : List.substr(Comma + 1));
    return EqualsIgnoringCase(Last, ChunkedCoding);
}

// Joins repeated fields into one comma-separated list, so two fields of 42 are parsed just like a
// single "42,42".
void AppendListElement(std::string& List, std::string_view Element) {
    if (!List.empty())
        List += ',';
    List += Element;
}

} // namespace

// Raw framing starts directly in the body with no length, so just the delimiter or the caller ends
// it.
THttpReplyDecoder::THttpReplyDecoder(std::string_view Delimiter, TReplyFraming Framing)
    : FDelimiter(Delimiter),
      FState(Framing == TReplyFraming::Http ? TState::Protocol : TState::Body),
      FBodyLeft(Unbounded) {}

void THttpReplyDecoder::AppendText(std::string_view Bytes) {
    // Capacities stay powers of two, so a reply at a power-of-two size limit
    // never needs a buffer of twice its size, nor a copy at the last byte.
    const std::size_t Needed = FText.size() + Bytes.size();
    // A need of 20,000 bytes reserves 32,768, so many small pieces cause few reallocations.
    if (Needed > FText.capacity())
        FText.reserve(std::bit_ceil(Needed));
    FText.append(Bytes);
}

std::string THttpReplyDecoder::TakeText() {
    // Ends decoding before the text is moved out, since the stored offsets would no longer fit
    // FText if Take went on.
    Finish();
    return std::move(FText);
}

// Returns how many bytes belonged to the reply; a smaller count than was passed means that it
// ended inside this piece. A step may take nothing, but it then changes the state or finishes, so
// the loop always advances.
std::size_t THttpReplyDecoder::Take(std::string_view Bytes) {
    std::size_t Taken = 0;
    while (Taken < Bytes.size() && !Finished()) {
        const std::string_view Rest = Bytes.substr(Taken);
        switch (FState) {
        case TState::Protocol:
            Taken += TakeProtocol(Rest);
            break;
        case TState::HeaderLine:
            Taken += TakeHeaderBytes(Rest);
            break;
        case TState::Body:
            Taken += TakeBody(Rest);
            break;
        default:
            // A refused byte is not counted, and the refusal has already finished the reply, which
            // ends the loop.
            if (TakeChunkFramingByte(Rest.front()))
                ++Taken;
            break;
        }
    }
    return Taken;
}

std::size_t THttpReplyDecoder::TakeProtocol(std::string_view Bytes) {
    // The part of the prefix matched in earlier pieces is already in FText, so its length tells
    // where to go on: after "HT" the next byte is compared with the second 'T'.
    std::size_t Matched = FText.size() - FReplyStart;
    std::size_t Taken = 0;
    while (Taken < Bytes.size() && Matched < ProtocolPrefix.size() &&
           Bytes[Taken] == ProtocolPrefix[Matched]) {
        ++Taken;
        ++Matched;
    }
    AppendText(Bytes.substr(0, Taken));
    if (Matched == ProtocolPrefix.size()) {
        FLineStart = FReplyStart;
        FState = TState::HeaderLine;
    } else if (Taken < Bytes.size()) {
        // Not HTTP: the rest is read raw, from this reply's first byte on.
        FBodyStart = FReplyStart;
        // Bytes that did match stay in the text as body: for "HTML", "HT" is kept and TakeBody
        // continues at 'M'.
        FBodyLeft = Unbounded;
        FState = TState::Body;
    }
    return Taken;
}

// Stores a line piece by piece and interprets it only once its line feed has arrived; until then
// FLineStart stays at its beginning.
std::size_t THttpReplyDecoder::TakeHeaderBytes(std::string_view Bytes) {
    const std::size_t LineFeed = Bytes.find('\n');
    const std::size_t Taken = LineFeed == std::string_view::npos ? Bytes.size() : LineFeed + 1;
    AppendText(Bytes.substr(0, Taken));
    if (LineFeed != std::string_view::npos)
        EndHeaderLine();
    return Taken;
}

void THttpReplyDecoder::EndHeaderLine() {
    std::string_view Line(FText);
    // Leaves out the line feed, the last byte of FText. Line is a view into FText, so nothing may
    // be appended to FText while it is in use.
    Line = Line.substr(FLineStart, FText.size() - 1 - FLineStart);
    if (!Line.empty() && Line.back() == '\r')
        Line.remove_suffix(1);
    // Just the first line of a reply starts where the reply does; it is read later, by
    // EndHeaderSection.
    const bool StatusLine = FLineStart == FReplyStart;
    FLineStart = FText.size();
    if (StatusLine)
        return;
    if (Line.empty()) {
        // A field is recorded only when the next line shows that no fold continues it, so the last
        // one must be recorded here, before the framing is chosen.
        EndFieldLine();
        EndHeaderSection();
        return;
    }
    if (IsBlank(Line.front())) {
        // An obsolete line fold continues the previous field's value (kept
        // only for the fields that frame the body).
        if (FCurrentField != TField::Other) {
            FCurrentValue += ' ';
            FCurrentValue += TrimBlanks(Line);
        }
        return;
    }
    // Also resets FCurrentField to Other, so a line without a colon or with another name leaves no
    // field open for a fold to extend.
    EndFieldLine();
    const std::size_t Colon = Line.find(':');
    if (Colon == std::string_view::npos)
        return;
    const std::string_view Name = Line.substr(0, Colon);
    if (EqualsIgnoringCase(Name, ContentLengthName))
        FCurrentField = TField::ContentLength;
    else if (EqualsIgnoringCase(Name, TransferEncodingName))
        FCurrentField = TField::TransferEncoding;
    if (FCurrentField != TField::Other)
        FCurrentValue = TrimBlanks(Line.substr(Colon + 1));
}

void THttpReplyDecoder::EndFieldLine() {
    if (FCurrentField == TField::ContentLength) {
        // Set even for an empty value, so that the presence of a field is known apart from its
        // content.
        FHasContentLength = true;
        AppendListElement(FContentLength, FCurrentValue);
    } else if (FCurrentField == TField::TransferEncoding) {
        FHasTransferEncoding = true;
        AppendListElement(FTransferEncoding, FCurrentValue);
    }
    FCurrentField = TField::Other;
    FCurrentValue.clear();
}

void THttpReplyDecoder::EndHeaderSection() {
    const std::size_t StatusEnd = FText.find('\n', FReplyStart);
    const int Status =
        StatusCode(std::string_view(FText).substr(FReplyStart, StatusEnd - FReplyStart));
    if (Status >= FirstInterimStatus && Status < FirstFinalStatus) {
        // An interim reply: the final one follows.
        FReplyStart = FText.size();
        // Lengths and codings of the interim reply must not frame the final one.
        FHasContentLength = FHasTransferEncoding = false;
        FContentLength.clear();
        FTransferEncoding.clear();
        FState = TState::Protocol;
        return;
    }
    FBodyStart = FText.size();
    if (Status == NoContentStatus || Status == NotModifiedStatus) {
        // These replies have no body whatever their fields say, so waiting for one could last
        // until the close.
        Finish();
    } else if (FHasTransferEncoding && EndsInChunked(FTransferEncoding)) {
        FChunked = true;
        StartChunkSizeLine();
    } else {
        StartBody(BodyLength());
    }
}

// Applies to bodies that are not chunked. A Transfer-Encoding field overrides any Content-Length,
// even a valid one.
std::uint64_t THttpReplyDecoder::BodyLength() const {
    // Codings other than chunked last, no length, or lengths that disagree:
    // the body runs to the close.
    if (FHasTransferEncoding || !FHasContentLength)
        return Unbounded;
    return ParseContentLength(FContentLength).value_or(Unbounded);
}

void THttpReplyDecoder::StartBody(std::uint64_t Length) {
    FBodyLeft = Length;
    FState = TState::Body;
    // Finishes at once, as no further byte may come to make Take notice that the body is complete.
    if (Length == 0)
        Finish();
}

// Appends at most the bytes left in the body or chunk, then searches the decoded text, where
// chunks lie side by side, so a delimiter split by chunk framing is still found.
std::size_t THttpReplyDecoder::TakeBody(std::string_view Bytes) {
    const std::size_t Count =
        static_cast<std::size_t>(std::min<std::uint64_t>(Bytes.size(), FBodyLeft));
    const std::size_t Before = FText.size();
    AppendText(Bytes.substr(0, Count));
    // The delimiter may straddle the previous piece or chunk: look back far enough.
    const std::size_t LookBack = FDelimiter.size() - 1;
    // With "</html>" the search starts 6 bytes back, enough for all but its last byte to have come
    // earlier. FBodyStart is the lower bound, so a delimiter in the headers does not count.
    const std::size_t SearchFrom = std::max(FBodyStart, Before >= LookBack ? Before - LookBack : 0);
    const std::size_t Found = FText.find(FDelimiter, SearchFrom);
    if (Found != std::string::npos) {
        FText.resize(Found);
        Finish();
        // Counts only this piece's share of the delimiter: if FText held 100 bytes and the match
        // starts at 95, 95 + 7 - 100 = 2 bytes are taken.
        return Found + FDelimiter.size() - Before;
    }
    // Unbounded is a marker rather than a count; reducing it would turn it into an ordinary
    // length.
    if (FBodyLeft != Unbounded)
        FBodyLeft -= Count;
    if (FBodyLeft == 0) {
        // A finished chunk is followed by a line end and another size line, while a finished
        // length ends the reply.
        if (FChunked)
            FState = TState::ChunkDataEnd;
        else
            Finish();
    }
    return Count;
}

void THttpReplyDecoder::StartChunkSizeLine() {
    FChunkSize = 0;
    FChunkDigits = 0;
    FState = TState::ChunkSize;
}

void THttpReplyDecoder::EndChunkSizeLine() {
    // Size zero marks the last chunk; trailer lines follow it, up to an empty one.
    if (FChunkSize == 0) {
        FState = TState::TrailerLineStart;
        return;
    }
    FBodyLeft = FChunkSize;
    FState = TState::Body;
}

// Handles one byte of the framing around chunk data, none of which reaches the text. Inside the
// switch, a break means the byte does not fit and leads to the Finish at the end.
bool THttpReplyDecoder::TakeChunkFramingByte(char Byte) {
    switch (FState) {
    case TState::ChunkSize:
        if (const int Digit = HexValue(Byte); Digit >= 0) {
            // Tested before multiplying, because a size that wrapped round would pass for a small
            // valid one.
            if (FChunkSize > (Unbounded >> 4))
                break;
            // For "1a" the size goes from 1 to 1 * 16 + 10 = 26.
            FChunkSize = FChunkSize * HexBase + static_cast<std::uint64_t>(Digit);
            ++FChunkDigits;
            return true;
        }
        // Without a digit, an empty line would pass for size zero.
        if (FChunkDigits == 0)
            break;
        // What may follow the digits may also follow blanks, but after a blank no more digits are
        // accepted: "1 2" ends the reply.
        [[fallthrough]];
    case TState::ChunkSizeSpace:
        if (IsBlank(Byte))
            FState = TState::ChunkSizeSpace;
        else if (Byte == ';')
            FState = TState::ChunkExtension;
        else if (Byte == '\r')
            FState = TState::ChunkSizeCr;
        else if (Byte == '\n')
            EndChunkSizeLine();
        else
            break;
        return true;
    case TState::ChunkExtension:
        // Extensions are skipped unread up to the line feed, a carriage return included.
        if (Byte == '\n')
            EndChunkSizeLine();
        return true;
    case TState::ChunkSizeCr:
        if (Byte != '\n')
            break;
        EndChunkSizeLine();
        return true;
    case TState::ChunkDataEnd:
        // The line end after the data may be CR LF or a bare LF; any other byte means that the
        // chunk's size was wrong.
        if (Byte == '\r')
            FState = TState::ChunkDataEndCr;
        else if (Byte == '\n')
            StartChunkSizeLine();
        else
            break;
        return true;
    case TState::ChunkDataEndCr:
        if (Byte != '\n')
            break;
        StartChunkSizeLine();
        return true;
    case TState::TrailerLineStart:
        // An empty line ends the trailers and with them the reply; the fields before it are
        // dropped.
        if (Byte == '\n')
            Finish();
        else
            FState = Byte == '\r' ? TState::TrailerLineStartCr : TState::TrailerLine;
        return true;
    case TState::TrailerLineStartCr:
        // A carriage return makes the line empty only if a line feed follows directly; otherwise
        // it was the start of a trailer line.
        if (Byte == '\n')
            Finish();
        else
            FState = TState::TrailerLine;
        return true;
    case TState::TrailerLine:
        if (Byte == '\n')
            FState = TState::TrailerLineStart;
        return true;
    default:
        break;
    }
    // A byte that chunked framing cannot hold: the reply is what was decoded.
    Finish();
    return false;
}
