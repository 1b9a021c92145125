// Mail header text: see mail_header.h.
#include "platform/mail_header.h"

#include <algorithm>
#include <cstdio>

namespace orvek::platform {

namespace {

// Turns the fields of a message into header lines. messageHeaders adds them in a fixed order and
// passes the sender's name through formatMailbox and the subject through encodeHeaderText; both
// hand text that cannot stand as it is to encodeWords, which cuts it by sequenceLength and encodes
// the pieces with base64. Addresses go in unchanged, so unsafeAddressReason has to be asked about
// them beforehand. No state is kept between calls.
bool isPrintableAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    return true;
}

std::string base64(std::string_view bytes)
{
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size rather than i < size - 2, because the unsigned subtraction would
    // wrap for fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < bytes.size()) {
        // One or two bytes are left; absent ones count as zero bits and '=' fills the group to
        // four characters: "M" (0x4D) gives indexes 19 and 16, so "TQ==".
        unsigned v = (unsigned char)bytes[i] << 16;
        if (i + 1 < bytes.size())
            v |= (unsigned char)bytes[i + 1] << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    // Continuation bytes (0x80 to 0xBF) land here too, so malformed text still advances one byte
    // at a time.
    return 1;
}

// The longest run of characters between blanks.
std::size_t longestWord(std::string_view text)
{
    std::size_t longest = 0, run = 0;
    for (char c : text) {
        run = c == ' ' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// A word of plain text that would not fit a folded line is sent encoded,
// since encoded words can be cut anywhere.
constexpr std::size_t kLongestPlainWord = 70;

std::string joinAddresses(const std::vector<std::string>& addresses)
{
    std::string out;
    for (const std::string& a : addresses) {
        if (!out.empty())
            out += ", ";
        out += "<" + a + ">";
    }
    return out;
}

} // namespace

std::optional<std::string> unsafeAddressReason(std::string_view address)
{
    for (char c : address) {
        if (c == '\r' || c == '\n')
            return std::string("contém quebra de linha");
        if (c == '\0')
            return std::string("contém caractere nulo");
        if (c == '<' || c == '>')
            return std::string("contém '<' ou '>'");
    }
    // RFC 5321 allows 256 characters for the path, brackets included; a
    // longer address could not be folded into a header line either.
    if (address.size() > kLongestAddress)
        return "tem mais de " + std::to_string(kLongestAddress) + " caracteres";
    return std::nullopt;
}

std::string printableText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative where char is
        // signed; they pass through unescaped.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\0')
            out += "\\0";
        else if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else
            out += c;
    }
    return out;
}

namespace {

// The text as RFC 2047 words, whatever it holds.
std::string encodeWords(std::string_view utf8)
{
    // 45 bytes give 60 base64 characters: with "=?UTF-8?B?" and "?=" a word
    // stays within the 75 that RFC 2047 allows.
    constexpr std::size_t kChunk = 45;
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t end = pos;
        while (end < utf8.size()) {
            const std::size_t len = std::min(sequenceLength(static_cast<unsigned char>(utf8[end])), utf8.size() - end);
            // A character that would cross the limit moves whole to the next word: after 44 ASCII
            // bytes a two-byte "ç" would make 46, so the word ends at 44.
            if (end + len - pos > kChunk)
                break;
            end += len;
        }
        if (end == pos)
            end = pos + 1;
        // Mail readers drop the blank between neighbouring encoded words, so it adds nothing to
        // the decoded text.
        if (!out.empty())
            out += ' ';
        out += "=?UTF-8?B?" + base64(utf8.substr(pos, end - pos)) + "?=";
        pos = end;
    }
    return out;
}

} // namespace

std::string encodeHeaderText(std::string_view utf8)
{
    if (isPrintableAscii(utf8) && utf8.find("=?") == std::string_view::npos && longestWord(utf8) <= kLongestPlainWord)
        return std::string(utf8);
    return encodeWords(utf8);
}

std::string formatMailbox(std::string_view name, std::string_view address)
{
    const std::string bracketed = "<" + std::string(address) + ">";
    if (name.empty())
        return bracketed;
    if (!isPrintableAscii(name) || name.find("=?") != std::string_view::npos || longestWord(name) > kLongestPlainWord)
        return encodeWords(name) + " " + bracketed;
    if (name.find_first_of("()<>[]:;@\\,.\"") == std::string_view::npos)
        return std::string(name) + " " + bracketed;
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\" " + bracketed;
}

std::string attachmentFileName(std::string_view utf8)
{
    // Encoded words hold neither '"' nor '\\', so whichever way is taken the result can stand
    // between double quotes without escapes.
    if (isPrintableAscii(utf8) && utf8.find_first_of("\"\\") == std::string_view::npos &&
        utf8.find("=?") == std::string_view::npos)
        return std::string(utf8);
    return encodeWords(utf8);
}

std::string rfc5322Date(std::time_t when)
{
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&when, &local);
    const long offset = local.tm_gmtoff / 60;
    // The sign is printed apart, so hours and minutes are split from a positive number: -12600
    // seconds is -210 minutes, and 210 gives 3 and 30, "-0330".
    const long magnitude = offset < 0 ? -offset : offset;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday], local.tm_mday,
                  kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return buf;
}

std::string foldHeaderLine(std::string_view line)
{
    constexpr std::size_t kLine = 78;
    std::string out;
    std::size_t lineStart = 0; // where the current line begins in `out`
    std::size_t pos = 0;
    while (pos < line.size()) {
        // The next word with the blank before it (none before the first).
        std::size_t end = line.find(' ', pos + 1);
        if (end == std::string_view::npos)
            end = line.size();
        const std::string_view piece = line.substr(pos, end - pos);
        const bool startsWithBlank = piece.front() == ' ';
        if (startsWithBlank && out.size() - lineStart + piece.size() > kLine && out.size() > lineStart + 1) {
            out += "\r\n";
            lineStart = out.size();
        }
        out += piece;
        pos = end;
    }
    return out;
}

std::vector<std::string> messageHeaders(const MailMessage& message, std::time_t when, const std::string& messageId)
{
    std::vector<std::string> out;
    out.push_back("Date: " + rfc5322Date(when));
    out.push_back("From: " + formatMailbox(message.fromName, message.fromAddress));
    if (!message.to.empty())
        out.push_back("To: " + joinAddresses(message.to));
    if (!message.cc.empty())
        out.push_back("Cc: " + joinAddresses(message.cc));
    if (!message.replyTo.empty())
        out.push_back("Reply-To: <" + message.replyTo + ">");
    out.push_back("Subject: " + encodeHeaderText(message.subject));
    out.push_back("Message-ID: " + messageId);
    if (message.readReceipt && !message.fromAddress.empty())
        out.push_back("Disposition-Notification-To: <" + message.fromAddress + ">");
    for (std::string& line : out)
        line = foldHeaderLine(line);
    return out;
}

} // namespace orvek::platform
