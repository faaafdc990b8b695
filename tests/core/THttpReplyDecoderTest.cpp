/*
 * Runs replies held in memory through THttpReplyDecoder and checks three things at once: the text
 * it gives, the bytes it leaves untouched and whether the reply is over. Tables of TDecodeCase
 * drive one parameterised test, which hands each case to Feed whole, byte by byte and cut in two
 * at every offset, so a decoder that loses state between two calls of Take fails. FramedPage
 * derives its cases from sample pages instead of spelling them out. Two plain tests at the end
 * move a chunk boundary through a page and take the text out before the reply is over.
 */
#include "core/net/THttpReplyDecoder.h"

#include "support/HiscorePages.h"
#include "support/HttpFraming.h"
#include "support/TCaseName.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace std::string_literals;

namespace {

// Ends a reply wherever it shows up in the body, even short of the announced length: with
// Content-Length 12 and "ab</html>cdelater", the reply is over after 9 bytes, its text is "ab" and
// "cdelater" is left. The match is case-sensitive, and in a reply read as HTTP the same bytes in a
// header, a chunk extension or a trailer don't count.
constexpr const char* Delimiter = "</html>";
constexpr TReplyFraming Raw = TReplyFraming::Raw;

// One reply in memory: the bytes a server sends, and what the decoder makes of
// them. Rest is what follows the reply in Input, the bytes a reader must leave
// on the connection; Ended tells whether the reply is over by Input's last byte
// (without it, a reader would wait for more).
struct TDecodeCase {
    std::string Label;
    std::string Input;
    // For a reply read as HTTP, this holds status lines and headers as received and the body
    // without chunk framing and trailers. The delimiter is left out, but one begun and never
    // completed is text: "abc</htm" comes back whole.
    std::string Text;
    std::string Rest;
    // The defaults from here on let a case give just its first four fields. Ended is false where
    // the input stops early, as with a length of 100 and 3 bytes of body; Feed has no way to tell
    // the decoder that the connection closed.
    bool Ended = true;
    TReplyFraming Framing = TReplyFraming::Http;
    std::string ReplyDelimiter = Delimiter;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a parameter instead
// of its bytes.
void PrintTo(const TDecodeCase& Case, std::ostream* Out) {
    *Out << Case.Label;
}

struct TOutcome {
    std::string Text;
    std::string Rest;
    bool Ended;
    // Compares all three members, so one EXPECT_EQ catches a wrong text, a wrong remainder and a
    // wrong end.
    bool operator==(const TOutcome&) const = default;
};

// PrintToString quotes the strings and escapes control bytes, so a missing carriage return or a
// NUL shows in the message of a failed comparison.
void PrintTo(const TOutcome& Outcome, std::ostream* Out) {
    *Out << "{Text " << testing::PrintToString(Outcome.Text) << ", Rest "
         << testing::PrintToString(Outcome.Rest) << (Outcome.Ended ? ", ended}" : ", open}");
}

TOutcome ExpectedOutcome(const TDecodeCase& Case) {
    return {Case.Text, Case.Rest, Case.Ended};
}

// Feeds Case.Input in pieces that end at Cuts (ascending offsets) and at its
// end, as a reader would: each piece follows the bytes taken so far, and once
// the reply is over nothing more is fed, and the decoder would take nothing.
TOutcome Feed(const TDecodeCase& Case, const std::vector<std::size_t>& Cuts) {
    THttpReplyDecoder Decoder(Case.ReplyDelimiter, Case.Framing);
    const std::string_view Input = Case.Input;
    std::size_t Taken = 0;
    std::vector<std::size_t> Ends = Cuts;
    // The end of the input is the last cut: {3} on 10 bytes gives the pieces 0 to 3 and 3 to 10,
    // and no cuts give one whole piece, which is empty for an empty input.
    Ends.push_back(Input.size());
    for (std::size_t End : Ends) {
        if (Decoder.Finished())
            break;
        // Cuts must ascend: with an End below Taken the unsigned difference would wrap and the
        // piece would run to the end of the input. As long as Take reports no more than it was
        // given, Taken never passes the End of the round before.
        const std::string_view Piece = Input.substr(Taken, End - Taken);
        const std::size_t Count = Decoder.Take(Piece);
        EXPECT_LE(Count, Piece.size());
        // Bytes may be left over just when the reply ended inside the piece; otherwise a reader
        // would have to offer them again.
        if (Count < Piece.size()) {
            EXPECT_TRUE(Decoder.Finished()) << "a piece taken in part ends the reply";
        }
        Taken += Count;
    }
    // Offers the bytes behind the reply once more: a count other than 0 would mean that the
    // decoder swallows the start of what follows on the connection. Taken is not advanced, so Rest
    // stays as it was.
    if (Decoder.Finished() && Taken < Input.size()) {
        EXPECT_EQ(Decoder.Take(Input.substr(Taken)), 0u) << "a finished decoder takes nothing";
    }
    // The text is read even when the reply is not over, which lets the cases cut short compare
    // what was decoded so far.
    return {Decoder.Text(), std::string(Input.substr(Taken)), Decoder.Finished()};
}

std::vector<std::size_t> EveryByte(std::size_t Size) {
    std::vector<std::size_t> Cuts;
    // A cut at 0 would add an empty piece, and Feed adds the end itself, so a size of 3 gives {1,
    // 2} and sizes 0 and 1 give no cuts.
    for (std::size_t At = 1; At < Size; ++At)
        Cuts.push_back(At);
    return Cuts;
}

// The decoder must give the same outcome however the bytes arrive: whole, one
// byte at a time, and in two pieces cut at every offset.
void ExpectSameOutcomeInEveryPiecing(const TDecodeCase& Case) {
    const TOutcome Expected = ExpectedOutcome(Case);
    EXPECT_EQ(Feed(Case, {}), Expected) << "whole";
    EXPECT_EQ(Feed(Case, EveryByte(Case.Input.size())), Expected) << "byte by byte";
    // An input of n bytes has n - 1 such cuts. The loop ends at the first failure, also one from
    // the two feedings above, so a broken case doesn't report every offset.
    for (std::size_t Cut = 1; Cut < Case.Input.size() && !testing::Test::HasFailure(); ++Cut)
        EXPECT_EQ(Feed(Case, {Cut}), Expected) << "cut at " << Cut;
}

// Stops after the status line, so a case adds its own headers and the empty line that closes them.
const std::string Ok = "HTTP/1.1 200 OK\r\n";
const std::string NotFound = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n";
// Closes the header section, so what a case appends is the body, starting with a size line. Sizes
// are hexadecimal: "00A" announces 10 bytes. Ok must stay defined above this line, as these
// globals are initialised in the order of their definitions.
const std::string OkChunked = Ok + "Transfer-Encoding: chunked\r\n\r\n";

// Holds no state; the tables below instantiate it. Together they fix how the framing is chosen: a
// status of 204 or 304 ends with the headers whatever they announce; chunked as the last coding
// wins over Content-Length; another last coding sets the length aside; a valid length counts, also
// when repeated with the same value as in "3, 3"; otherwise the body runs to the delimiter.
class THttpReplyDecoderCase : public testing::TestWithParam<TDecodeCase> {};

// An unusable Content-Length is set aside: 18446744073709551616 is 2^64, one more than 64 bits
// hold, so the body "abc" runs to the delimiter. An unusable chunk size ends the reply instead:
// 10000000000000000 in hexadecimal is 2^64 too, and its seventeenth digit is the one that
// overflows, so sixteen are taken and the rest begins with the final "0".
TEST_P(THttpReplyDecoderCase, GivesTheTextAndTheEndWhateverThePieces) {
    ExpectSameOutcomeInEveryPiecing(GetParam());
}

} // namespace

// ---- Status lines -------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    StatusLines, THttpReplyDecoderCase,
    testing::Values(
        TDecodeCase{"StatusLineAndHeadersKeptAsReceived",
                    Ok + "Content-Type: text/html\r\nContent-Length: 5\r\n\r\nhellolater",
                    Ok + "Content-Type: text/html\r\nContent-Length: 5\r\n\r\nhello", "later"},
        TDecodeCase{"StatusLineWithoutReason", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nablater",
                    "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nab", "later"},
        TDecodeCase{"OlderVersionWithoutLengthRunsToTheDelimiter",
                    "HTTP/1.0 200 OK\r\n\r\nbody</html>later", "HTTP/1.0 200 OK\r\n\r\nbody",
                    "later"},
        TDecodeCase{"NoLengthRunsToTheClose", Ok + "\r\nbody", Ok + "\r\nbody", "", false},
        TDecodeCase{"MalformedStatusCodeIsFramedByItsHeaders",
                    "HTTP/1.1 2x0 OK\r\nContent-Length: 1\r\n\r\nab</html>",
                    "HTTP/1.1 2x0 OK\r\nContent-Length: 1\r\n\r\na", "b</html>"},
        TDecodeCase{"NoContentEndsWithTheHeaders",
                    "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nlater</html>",
                    "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", "later</html>"},
        TDecodeCase{"NotModifiedEndsWithTheHeaders",
                    "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\nlater",
                    "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n", "later"},
        TDecodeCase{"HeaderSectionCutShort", Ok + "Content-Le", Ok + "Content-Le", "", false},
        TDecodeCase{"ProtocolNameAlone", "HTTP/", "HTTP/", "", false},
        TDecodeCase{"NothingYet", "", "", "", false}),
    TCaseName());

// ---- Header forms -------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    HeaderForms, THttpReplyDecoderCase,
    testing::Values(
        TDecodeCase{"BareLineFeeds", "HTTP/1.1 200 OK\nContent-Length: 3\n\nabclater",
                    "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc", "later"},
        TDecodeCase{"FieldNameInAnyCase", Ok + "cONTENT-lENGTH: 3\r\n\r\nabclater",
                    Ok + "cONTENT-lENGTH: 3\r\n\r\nabc", "later"},
        TDecodeCase{"NoBlankAfterTheColon", Ok + "Content-Length:3\r\n\r\nabclater",
                    Ok + "Content-Length:3\r\n\r\nabc", "later"},
        TDecodeCase{"BlanksAndTabsAroundTheValue", Ok + "Content-Length: \t 3 \t\r\n\r\nabclater",
                    Ok + "Content-Length: \t 3 \t\r\n\r\nabc", "later"},
        TDecodeCase{"FoldedValueContinuesTheField", Ok + "Content-Length:\r\n \t3\r\n\r\nabclater",
                    Ok + "Content-Length:\r\n \t3\r\n\r\nabc", "later"},
        TDecodeCase{"FoldOfAnotherFieldFramesNothing",
                    Ok + "X-Note: a\r\n Content-Length: 1\r\nContent-Length: 2\r\n\r\nablater",
                    Ok + "X-Note: a\r\n Content-Length: 1\r\nContent-Length: 2\r\n\r\nab", "later"},
        TDecodeCase{"LineWithoutAColonIsSkipped",
                    Ok + "Garbage\r\nContent-Length: 2\r\n\r\nablater",
                    Ok + "Garbage\r\nContent-Length: 2\r\n\r\nab", "later"},
        TDecodeCase{"BlankBeforeTheColonNamesAnotherField",
                    Ok + "Content-Length : 2\r\n\r\nabc</html>later",
                    Ok + "Content-Length : 2\r\n\r\nabc", "later"},
        TDecodeCase{"DelimiterInTheHeadersDoesNotEnd",
                    Ok + "X-Note: </html>\r\nContent-Length: 2\r\n\r\nablater",
                    Ok + "X-Note: </html>\r\nContent-Length: 2\r\n\r\nab", "later"}),
    TCaseName());

// ---- Content-Length forms -----------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    ContentLength, THttpReplyDecoderCase,
    testing::Values(
        TDecodeCase{"ContentLengthWithoutDelimiter",
                    NotFound + "Content-Length: 13\r\n\r\n<p>No player.later</html>",
                    NotFound + "Content-Length: 13\r\n\r\n<p>No player.", "later</html>"},
        TDecodeCase{"ContentLengthEndingInUpperCaseDelimiter",
                    NotFound + "Content-Length: 10\r\n\r\n<p></HTML>later</html>",
                    NotFound + "Content-Length: 10\r\n\r\n<p></HTML>", "later</html>"},
        TDecodeCase{"ContentLengthWithDelimiterInBody",
                    NotFound + "Content-Length: 12\r\n\r\nab</html>cdelater",
                    NotFound + "Content-Length: 12\r\n\r\nab", "cdelater"},
        TDecodeCase{"DelimiterEndingExactlyAtTheLength",
                    Ok + "Content-Length: 9\r\n\r\nab</html>later",
                    Ok + "Content-Length: 9\r\n\r\nab", "later"},
        TDecodeCase{"EmptyBodyOfLengthZero", Ok + "Content-Length: 0\r\n\r\nlater",
                    Ok + "Content-Length: 0\r\n\r\n", "later"},
        TDecodeCase{"BodyShorterThanItsLength", Ok + "Content-Length: 100\r\n\r\nabc",
                    Ok + "Content-Length: 100\r\n\r\nabc", "", false},
        TDecodeCase{"RepeatedEqualLengths",
                    Ok + "Content-Length: 3, 3\r\ncontent-length:3\r\n\r\nabclater",
                    Ok + "Content-Length: 3, 3\r\ncontent-length:3\r\n\r\nabc", "later"},
        TDecodeCase{"ConflictingLengthsRunToTheDelimiter",
                    Ok + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcdef</html>later",
                    Ok + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcdef", "later"},
        TDecodeCase{"NegativeLengthRunsToTheDelimiter",
                    Ok + "Content-Length: -1\r\n\r\nabc</html>later",
                    Ok + "Content-Length: -1\r\n\r\nabc", "later"},
        TDecodeCase{"SignedLengthRunsToTheDelimiter",
                    Ok + "Content-Length: +1\r\n\r\nabc</html>later",
                    Ok + "Content-Length: +1\r\n\r\nabc", "later"},
        TDecodeCase{"LengthWithTrailingTextRunsToTheDelimiter",
                    Ok + "Content-Length: 1x\r\n\r\nabc</html>later",
                    Ok + "Content-Length: 1x\r\n\r\nabc", "later"},
        TDecodeCase{"EmptyListElementRunsToTheDelimiter",
                    Ok + "Content-Length: 1,\r\n\r\nabc</html>later",
                    Ok + "Content-Length: 1,\r\n\r\nabc", "later"},
        TDecodeCase{"EmptyLengthRunsToTheDelimiter", Ok + "Content-Length:\r\n\r\nabc</html>later",
                    Ok + "Content-Length:\r\n\r\nabc", "later"},
        TDecodeCase{"LengthBeyondSixtyFourBitsRunsToTheDelimiter",
                    Ok + "Content-Length: 18446744073709551616\r\n\r\nabc</html>later",
                    Ok + "Content-Length: 18446744073709551616\r\n\r\nabc", "later"},
        TDecodeCase{"LengthBesideAnotherCodingRunsToTheDelimiter",
                    Ok + "Transfer-Encoding: gzip\r\nContent-Length: 1\r\n\r\nabc</html>later",
                    Ok + "Transfer-Encoding: gzip\r\nContent-Length: 1\r\n\r\nabc", "later"}),
    TCaseName());

// ---- Chunked forms ------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Chunked, THttpReplyDecoderCase,
    testing::Values(
        TDecodeCase{"OneChunk", OkChunked + "5\r\nhello\r\n0\r\n\r\nlater", OkChunked + "hello",
                    "later"},
        TDecodeCase{"EmptyBody", OkChunked + "0\r\n\r\nlater", OkChunked, "later"},
        TDecodeCase{"UpperCaseHexAndLeadingZeros",
                    OkChunked + "00A\r\n0123456789\r\n000\r\n\r\nlater", OkChunked + "0123456789",
                    "later"},
        TDecodeCase{"BareLineFeeds", OkChunked + "3\nabc\n0\n\nlater", OkChunked + "abc", "later"},
        TDecodeCase{"BlanksAfterTheSize", OkChunked + "3 \t\r\nabc\r\n0  \r\n\r\nlater",
                    OkChunked + "abc", "later"},
        TDecodeCase{"DelimiterInsideAChunk", OkChunked + "9\r\nab</html>\r\n0\r\n\r\n",
                    OkChunked + "ab", "\r\n0\r\n\r\n"},
        TDecodeCase{"DelimiterAcrossChunks", OkChunked + "5\r\nab</h\r\n6\r\ntml>cd\r\n0\r\n\r\n",
                    OkChunked + "ab", "cd\r\n0\r\n\r\n"},
        TDecodeCase{"DataCutShort", OkChunked + "5\r\nhel", OkChunked + "hel", "", false},
        TDecodeCase{"LastChunkWithoutItsEmptyLine", OkChunked + "1\r\na\r\n0\r\n", OkChunked + "a",
                    "", false},
        TDecodeCase{"ChunkedLastOfSeveralCodings",
                    Ok + "Transfer-Encoding: identity\r\nTransfer-Encoding:\r\n Chunked\r\n"
                         "Content-Length: 1\r\n\r\n2\r\nab\r\n0\r\n\r\nlater",
                    Ok + "Transfer-Encoding: identity\r\nTransfer-Encoding:\r\n Chunked\r\n"
                         "Content-Length: 1\r\n\r\nab",
                    "later"},
        TDecodeCase{"OtherCodingLastRunsToTheDelimiter",
                    Ok + "Transfer-Encoding: chunked, identity\r\n\r\n2\r\nab</html>later",
                    Ok + "Transfer-Encoding: chunked, identity\r\n\r\n2\r\nab", "later"}),
    TCaseName());

// ---- Extensions and trailers --------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    ExtensionsAndTrailers, THttpReplyDecoderCase,
    testing::Values(
        TDecodeCase{"ExtensionsAndTrailers",
                    OkChunked + "5;name=value\r\nhello\r\n6 ; q=\"a;b\" ;x\r\n world\r\n"
                                "0;last\r\nExpires: never\r\nX-Sum: 1\r\n\r\nlater",
                    OkChunked + "hello world", "later"},
        TDecodeCase{"ExtensionWithoutValue", OkChunked + "3;x\r\nabc\r\n0\r\n\r\nlater",
                    OkChunked + "abc", "later"},
        TDecodeCase{"ExtensionHoldingTheDelimiter",
                    OkChunked + "3;x=</html>\r\nabc\r\n0\r\n\r\nlater", OkChunked + "abc", "later"},
        TDecodeCase{"TrailerHoldingTheDelimiter",
                    OkChunked + "3\r\nabc\r\n0\r\nX-Note: </html>\r\n\r\nlater", OkChunked + "abc",
                    "later"},
        TDecodeCase{"TrailerWithBareLineFeeds", OkChunked + "3\r\nabc\r\n0\nX: 1\n\nlater",
                    OkChunked + "abc", "later"},
        TDecodeCase{"TrailerCutShort", OkChunked + "3\r\nabc\r\n0\r\nX-Pad: 1", OkChunked + "abc",
                    "", false}),
    TCaseName());

// ---- Interim replies ----------------------------------------------------------

const std::string Continue = "HTTP/1.1 100 Continue\r\n\r\n";
// A complete header section with its empty line, so a further reply can follow at once. Its Link
// value starts with the same two bytes as the delimiter, yet stays in the text as received.
const std::string EarlyHints = "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n";

// Interim headers stay in the text but have no say in the framing of the final reply: with a
// length of 5 in the 100 reply and 2 in the 200, the body is "ab" and "later" is left. After an
// interim reply the decoder looks for a status line again; if something else follows, as
// "Garbage</html>later" does, it is read up to the delimiter. An interim reply alone leaves the
// reply open.
INSTANTIATE_TEST_SUITE_P(
    InterimReplies, THttpReplyDecoderCase,
    testing::Values(TDecodeCase{"InterimReplyThenTheFinalOne",
                                Continue + Ok + "Content-Length: 2\r\n\r\nablater",
                                Continue + Ok + "Content-Length: 2\r\n\r\nab", "later"},
                    TDecodeCase{"TwoInterimReplies",
                                Continue + EarlyHints + Ok + "Content-Length: 2\r\n\r\nablater",
                                Continue + EarlyHints + Ok + "Content-Length: 2\r\n\r\nab",
                                "later"},
                    TDecodeCase{"InterimLengthIsNotTheFinalOne",
                                "HTTP/1.1 100 Continue\r\nContent-Length: 5\r\n\r\n" + Ok +
                                    "Content-Length: 2\r\n\r\nablater",
                                "HTTP/1.1 100 Continue\r\nContent-Length: 5\r\n\r\n" + Ok +
                                    "Content-Length: 2\r\n\r\nab",
                                "later"},
                    TDecodeCase{"InterimCodingIsNotTheFinalOne",
                                "HTTP/1.1 103 Early Hints\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                    Ok + "Content-Length: 2\r\n\r\nablater",
                                "HTTP/1.1 103 Early Hints\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                    Ok + "Content-Length: 2\r\n\r\nab",
                                "later"},
                    TDecodeCase{"InterimReplyThenNoHttpIsReadRaw", Continue + "Garbage</html>later",
                                Continue + "Garbage", "later"},
                    TDecodeCase{"InterimReplyAlone", Continue, Continue, "", false}),
    TCaseName());

// ---- Raw replies --------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    RawReplies, THttpReplyDecoderCase,
    testing::Values(
        TDecodeCase{"DelimiterIsCaseSensitive", "a</HTML>b</html>c</html>", "a</HTML>b",
                    "c</html>"},
        TDecodeCase{"NearMissesDoNotEnd", "</htm></html ></HTM L><</html>x",
                    "</htm></html ></HTM L><", "x"},
        TDecodeCase{"DelimiterFirst", "</html>later", "", "later"},
        TDecodeCase{"DelimiterStartRepeated", "</ht</</html>x", "</ht</", "x"},
        TDecodeCase{"NulBytesAreData", "a\0b\0</html>\0"s, "a\0b\0"s, "\0"s},
        TDecodeCase{"NoDelimiterRunsToTheClose", "abc</htm", "abc</htm", "", false},
        TDecodeCase{"NotAStatusLine", "HTTP 200 OK\r\nContent-Length: 2\r\n\r\nabc</html>d",
                    "HTTP 200 OK\r\nContent-Length: 2\r\n\r\nabc", "d"},
        TDecodeCase{"LowerCaseProtocolName",
                    "http/1.1 200 OK\r\nContent-Length: 1\r\n\r\nab</html>",
                    "http/1.1 200 OK\r\nContent-Length: 1\r\n\r\nab", ""},
        TDecodeCase{"ProtocolNameCutByOtherText", "HTTX/1.1 200 OK\r\n\r\nab</html>later",
                    "HTTX/1.1 200 OK\r\n\r\nab", "later"},
        TDecodeCase{"RawReadOfAnHttpReply", OkChunked + "3\r\nab<\r\n0\r\n\r\n</html>later",
                    OkChunked + "3\r\nab<\r\n0\r\n\r\n", "later", true, Raw},
        TDecodeCase{"OneByteDelimiter",
                    "ab\xFF"
                    "cd\xFF",
                    "ab", "cd\xFF", true, Raw, "\xFF"}),
    TCaseName());

// ---- Malformed chunks ---------------------------------------------------------

// A chunk that breaks the framing ends the reply with what was decoded before
// it; the bytes from the one that broke it on are not part of the reply.
INSTANTIATE_TEST_SUITE_P(
    MalformedChunks, THttpReplyDecoderCase,
    testing::Values(
        TDecodeCase{"NotHexadecimal", OkChunked + "3\r\nabc\r\nzz\r\nlater", OkChunked + "abc",
                    "zz\r\nlater"},
        TDecodeCase{"EmptySizeLine", OkChunked + "3\r\nabc\r\n\r\nlater", OkChunked + "abc",
                    "\r\nlater"},
        TDecodeCase{"NegativeSize", OkChunked + "3\r\nabc\r\n-3\r\nlater", OkChunked + "abc",
                    "-3\r\nlater"},
        TDecodeCase{"HexadecimalPrefix", OkChunked + "0x3\r\nabc\r\nlater", OkChunked,
                    "x3\r\nabc\r\nlater"},
        TDecodeCase{"BlankBeforeTheSize", OkChunked + " 3\r\nabc\r\nlater", OkChunked,
                    " 3\r\nabc\r\nlater"},
        TDecodeCase{"ExtensionWithoutSize", OkChunked + ";x\r\nlater", OkChunked, ";x\r\nlater"},
        TDecodeCase{"DigitAfterBlank", OkChunked + "1 2\r\nlater", OkChunked, "2\r\nlater"},
        TDecodeCase{"CarriageReturnWithoutLineFeed", OkChunked + "3\rabc\r\nlater", OkChunked,
                    "abc\r\nlater"},
        TDecodeCase{"SizeBeyondSixtyFourBits", OkChunked + "2\r\nab\r\n10000000000000000\r\nlater",
                    OkChunked + "ab", "0\r\nlater"},
        TDecodeCase{"DataLongerThanItsSize", OkChunked + "3\r\nabcd\r\n0\r\n\r\nlater",
                    OkChunked + "abc", "d\r\n0\r\n\r\nlater"},
        TDecodeCase{"DataEndCarriageReturnWithoutLineFeed", OkChunked + "3\r\nabc\rd\n0\r\n\r\n",
                    OkChunked + "abc", "d\n0\r\n\r\n"}),
    TCaseName());

// ---- Whole pages --------------------------------------------------------------

namespace {

using namespace HiscorePages;

// A page framed as a server that keeps the connection open sends it: the
// message, then a row that belongs to no reply. The text is the headers and the
// decoded page up to "</html>"; the page's last chunk ends there.
TDecodeCase FramedPage(std::string Label, const std::string& Page, std::size_t ChunkBytes) {
    const std::string After = RowHtml(Joinery);
    // A ChunkBytes of 0 selects Content-Length framing; other values are the chunk size.
    const std::string Framed = ChunkBytes == 0 ? HttpFraming::WithContentLength(Page)
                                               : HttpFraming::Chunked(Page, ChunkBytes);
    const std::string Body = HttpFraming::BodyOf(Page);
    // The search is case-sensitive like the decoder's, so a page ending in "</HTML>" counts as one
    // without a delimiter. End is then npos, and Body.substr(0, End) below gives the whole body.
    const std::size_t End = Body.find(Delimiter);
    // At a delimiter inside a chunk the decoder stops before that chunk's line end, so this and
    // the last chunk stay on the connection. Without a delimiter it reads the last chunk itself,
    // and with Content-Length there is none, so just After is left. Pages passed in must have
    // nothing behind "</html>": further bytes would be missing from the expected rest.
    const bool EndsInChunk = End != std::string::npos && ChunkBytes != 0;
    return {std::move(Label), Framed + After, HttpFraming::HeadOf(Framed) + Body.substr(0, End),
            (EndsInChunk ? "\r\n" + HttpFraming::LastChunk() : "") + After};
}

constexpr std::size_t ByLength = 0;
// Without the closing tag, the announced length or the last chunk has to end the reply.
const std::string RowsWithoutEnd = PageStart + RowHtml(Weaving) + RowHtml(Pottery);
const std::string WholePage = Page(RowsHtml({Weaving, Pottery}));

} // namespace

// Chunks of one byte spread the seven bytes of "</html>" over seven chunks, so the match has to
// carry on across size lines. The pages without the delimiter, and the one ending in upper case,
// have to end by their framing alone and still leave the row behind them.
INSTANTIATE_TEST_SUITE_P(
    Pages, THttpReplyDecoderCase,
    testing::Values(FramedPage("ContentLengthPageWithoutDelimiter", RowsWithoutEnd, ByLength),
                    FramedPage("ContentLengthPageEndingInUpperCaseDelimiter",
                               RowsWithoutEnd + "</table></body></HTML>", ByLength),
                    FramedPage("ContentLengthPageWithDelimiter", WholePage, ByLength),
                    FramedPage("ChunkedPageWithoutDelimiter", RowsWithoutEnd, 7),
                    FramedPage("PageInOneByteChunks", WholePage, 1),
                    FramedPage("PageOfManyRowsInKibibyteChunks", Page(NumberedRows(24)), 1024)),
    TCaseName());

// A page sent in two chunks, cut at one offset of its body, with a row after
// "</html>": at every offset the text is that of the page sent whole.
TEST(THttpReplyDecoderChunkBoundary, AnywhereInThePageGivesTheTextOfTheWholePage) {
    const std::string Page = WholePage + RowHtml(Joinery);
    const std::string Body = HttpFraming::BodyOf(Page);
    const std::size_t End = Body.find(Delimiter) + std::string_view(Delimiter).size();
    // Taken once, from one-byte chunks: the loop relies on the header section being the same
    // however the body is cut.
    const std::string Head = HttpFraming::HeadOf(HttpFraming::Chunked(Page, 1));
    // Neither chunk may be empty, as a chunk of size 0 would end the body early; hence the range
    // from 1 to one less than the size.
    for (std::size_t Cut = 1; Cut < Body.size() && !HasFailure(); ++Cut) {
        // What follows the delimiter: the rest of its chunk, and the chunks after it.
        const std::string Rest = (Cut >= End ? Body.substr(End, Cut - End) + "\r\n" +
                                                   HttpFraming::Chunk(Body.substr(Cut))
                                             : Body.substr(End) + "\r\n") +
                                 HttpFraming::LastChunk();
        // For a body of 120 bytes with End at 100, a cut at 110 leaves 10 bytes and the first
        // chunk's line end, then the second chunk and the last one. A cut at 95 puts the end of
        // the delimiter in the second chunk and leaves 20 bytes, a line end and the last chunk. In
        // both, the text stops seven bytes before End, at 93.
        const TDecodeCase Case{
            "Cut" + std::to_string(Cut), HttpFraming::Chunked(Page, std::vector<std::size_t>{Cut}),
            Head + Body.substr(0, End - std::string_view(Delimiter).size()), Rest};
        // The messages below name just the piecing; the trace adds the cut, also to failures
        // inside Feed.
        SCOPED_TRACE(Case.Label);
        EXPECT_EQ(Feed(Case, {}), ExpectedOutcome(Case)) << "whole";
        EXPECT_EQ(Feed(Case, EveryByte(Case.Input.size())), ExpectedOutcome(Case))
            << "byte by byte";
    }
}

// ---- Taking the text ----------------------------------------------------------

TEST(THttpReplyDecoderTakeText, MovesTheTextOutAndTakesNothingMore) {
    THttpReplyDecoder Decoder(Delimiter, TReplyFraming::Http);
    // The 4 bytes are the line end that closes the headers and "ab". The string passed in is gone
    // after this statement, so the decoder must hold its own copy for TakeText.
    ASSERT_EQ(Decoder.Take(Ok + "\r\nab"), Ok.size() + 4);
    EXPECT_FALSE(Decoder.Finished());
    EXPECT_EQ(Decoder.TakeText(), Ok + "\r\nab");
    EXPECT_TRUE(Decoder.Finished());
    // Even a piece holding the delimiter is refused, as taking the text has ended a reply that was
    // still open.
    EXPECT_EQ(Decoder.Take("cd</html>"), 0u);
}
