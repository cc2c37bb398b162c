// The exceptions the calculations raise, and the text an error box shows for them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace calc {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// A text is not a number: "'<text>' is not a valid floating point value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Floating-point conditions that stop a calculation. They are detected from the
// status flags after each step; nothing traps and no signal is involved.
class EMathError : public Exception {
public:
    using Exception::Exception;
};

class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

// The text of the error box for an exception's message (for our own exceptions,
// message(), which unlike what() keeps any NUL a quoted text holds): the message with
// a full stop appended when its last character sorts above "." ("'abc' is not a valid
// floating point value."); a message ending in ".", "!", a blank or nothing at all is
// shown as it is. Bytes compare unsigned, so a message ending in any non-ASCII
// character (whose last UTF-8 byte is 0x80 or above) gets the full stop, as it does
// when the character is compared as UTF-16.
inline std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

// The error box's text for an exception: of message() for our own, of what() for any
// other. Every front end shows an error through this one.
inline std::string ErrorBoxText(const std::exception& error)
{
    const auto* ours = dynamic_cast<const Exception*>(&error);
    return ErrorBoxText(ours ? std::string_view(ours->message()) : std::string_view(error.what()));
}

}  // namespace calc
