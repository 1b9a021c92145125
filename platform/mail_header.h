// Mail header text: RFC 2047 encoded words, mailbox forms, the address check
// and the header lines of one message. Does no IO.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mail_transport.h"

namespace orvek::platform {

// The longest address that may go on the wire (RFC 5321's path less its brackets).
inline constexpr std::size_t kLongestAddress = 254;

// Empty when `address` may go into an SMTP command or a header; otherwise the
// reason: it holds CR, LF, NUL, '<' or '>', or is longer than kLongestAddress.
std::optional<std::string> unsafeAddressReason(std::string_view address);

// `text` shown with control characters escaped (\r, \n, \0, \xNN), for messages.
std::string printableText(std::string_view text);

// Printable ASCII text without "=?" and without a word longer than 70
// characters passes as it stands; anything else becomes RFC 2047
// "=?UTF-8?B?...?=" words of at most 75 characters, cut only between UTF-8
// characters and joined by blanks.
std::string encodeHeaderText(std::string_view utf8);

// A display name and address as a header mailbox: "<a@b>" without a name,
// "Name <a@b>" for a plain name, a quoted string when the name holds
// specials, encoded words when it is not printable ASCII or holds a word
// longer than 70 characters.
std::string formatMailbox(std::string_view name, std::string_view address);

// A file name for Content-Disposition: as it stands when printable ASCII
// without '"' or '\\', otherwise encoded words.
std::string attachmentFileName(std::string_view utf8);

// The date in RFC 5322 form with the local offset ("Mon, 21 Dec 2026 18:00:00 -0300").
std::string rfc5322Date(std::time_t when);

// `line` ("Name: value") folded as RFC 5322 asks: a CRLF put before a blank
// wherever the line would pass 78 characters. Only a single word longer than
// that stays on a longer line.
std::string foldHeaderLine(std::string_view line);

// The top-level header lines of `message` (without the MIME ones): Date,
// From, To, Cc, Reply-To, Subject, Message-ID (`messageId`, with its brackets)
// and Disposition-Notification-To when a read receipt is asked and the sender
// is known, each folded (foldHeaderLine), so no line passes 78 characters
// but for one that holds a single address and never 998. The caller has
// checked the addresses.
std::vector<std::string> messageHeaders(const MailMessage& message, std::time_t when, const std::string& messageId);

} // namespace orvek::platform
