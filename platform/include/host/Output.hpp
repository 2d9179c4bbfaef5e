// The host's command output: the UTF-16 stream that displays print to, its newline and hyperlink
// switch, and the command line's display of a value under a variable name.
//
//   services::io::uout() << u"  demo.Counter with properties:\n";
//   services::io::OutputRecorder recorder;       // a test reads what was printed
//   services::io::displayValue("c", counter);    // what typing `c` at the command line shows
#pragma once

#include <string>
#include <string_view>

#include <qx/qxArray.hpp>

namespace services::io {

// The command output. Text goes to standard output as UTF-8, or to the innermost live
// OutputRecorder instead.
class OutputStream {
public:
    OutputStream& operator<<(std::u16string_view text);
    // UTF-8 text.
    OutputStream& operator<<(std::string_view text);
    void flush();
};

// The host's command-output stream.
OutputStream& uout();

// While it lives, everything written to uout() is kept here instead of being printed. Recorders
// nest: the innermost one records.
class OutputRecorder {
public:
    OutputRecorder();
    ~OutputRecorder();
    OutputRecorder(const OutputRecorder&) = delete;
    OutputRecorder& operator=(const OutputRecorder&) = delete;

    const std::u16string& text() const { return text_; }
    // The text as UTF-8.
    std::string utf8() const;
    void clear() { text_.clear(); }

private:
    friend class OutputStream;
    std::u16string text_;
    OutputRecorder* outer_;
};

// The text that ends a line of command output.
const std::u16string& GetNewline();

// Whether the command output shows hyperlinks (off until switched on).
bool utPrintfIsHot();
void setHyperlinksEnabled(bool enabled);

// The name of the variable being displayed when `array` is that variable's value (an object array
// holding the same first object counts as the same value); empty otherwise, also outside a
// display. `level` 1 is the innermost display (the only level the host keeps).
std::string ioGetArrayName(const qxArray* array, int level);

// Displays `value` under `name` as the command line does when the user types the name: the line
// "<name> =", an empty line, then the value. A scalar object whose class has a
// "displayScalarObject" method is shown by that method (called with the class's own access, with
// `name` as the displayed variable's name); any other value is written on one indented line by
// formatValue, followed by an empty line. Errors of the display method pass on.
void displayValue(const std::string& name, const qxArray* value);

// A value in one short line: a real scalar number or logical as the command line writes it
// ("2", "0.5", "true"), a char row in single quotes, a string scalar in double quotes, a small
// numeric or logical row in brackets ("[1 2 3]"); anything else by its size and class
// ("[2x2 double]", "[1x1 struct]", "[1x1 demo.Lens]" ...); an enumeration member by its name.
std::u16string formatValue(const qxArray* value);

} // namespace services::io
