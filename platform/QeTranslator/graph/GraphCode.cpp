/*
 * Turns graphic networks into a line form ("$N:" header, "@" records, "$E") or XML, and back. A
 * record names its fields once in Exchange, and the mode of the CFieldIO it gets decides whether
 * they are appended, collected for a DOM node or looked up. Reading has two stages: ReadNetworks
 * splits the input into raw networks and hands each to a sink, and FillElements with FillRecord
 * builds elements from the raw items. Raw networks hold views and node handles into storage of the
 * running read, so whatever is needed later has to be copied within the sink call.
 */
#include "QeTranslator/graph/GraphCode.h"

#include <pugixml.hpp>

#include "QeBase/Utf8.h"

// One switch for the whole process, atomic because threads may read it while another one sets it.
std::atomic<bool> CPlcGraphCode::s_xml{false};

namespace graph {

namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Digits with an optional minus sign; false for anything else or a value outside [min, max].
bool ParseNumber(std::wstring_view text, long long min, long long max, long long& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == L'-')
        negative = true, ++i;
    // Refuses the empty text and a lone minus as well. Eleven digits hold every 32-bit value and
    // cannot overflow long long. Leading zeros count, so "000000000005" with its twelve digits is
    // refused.
    if (i == text.size() || text.size() - i > 11)
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
        v = v * 10 + (text[i] - L'0');
    }
    v = negative ? -v : v;
    if (v < min || v > max)
        return false;
    // Written on success alone; after a refusal the caller still has its old value.
    value = v;
    return true;
}

bool ParseFlag(std::wstring_view text, int& flag)
{
    // Goes through a long long so that flag keeps its value when the text is not a number from 0
    // to 255.
    long long v = 0;
    if (!ParseNumber(text, 0, 255, v))
        return false;
    flag = int(v);
    return true;
}

const wchar_t* HexDigits = L"0123456789ABCDEF";

} // namespace

// ---------------------------------------------------------------- escaping

void AppendQuoted(std::wstring& out, std::wstring_view value)
{
    // The result has no raw line break or control character below 0x20, which keeps a record on
    // one line. For example a"b becomes "a$"b", and the character 0x1F becomes $1F. ReadQuoted is
    // the inverse, so a new escape has to be added to both.
    out += L'"';
    // Runs without characters to escape go in whole.
    std::size_t plain = 0;
    while (plain < value.size() && value[plain] >= 0x20 && value[plain] != L'"' && value[plain] != L'$')
        ++plain;
    out.append(value.substr(0, plain));
    // The loop below starts at the first character that needs an escape; for plain text nothing is
    // left for it.
    value.remove_prefix(plain);
    for (wchar_t c : value) {
        switch (c) {
        case L'"':
            out += L"$\"";
            break;
        case L'$':
            out += L"$$";
            break;
        case L'\n':
            out += L"$N";
            break;
        case L'\r':
            out += L"$R";
            break;
        case L'\t':
            out += L"$T";
            break;
        default:
            if (c < 0x20) {
                // Two digits are enough because c is below 0x20 here, and they are upper case
                // because ReadQuoted takes no others.
                out += L'$';
                out += HexDigits[(c >> 4) & 0xF];
                out += HexDigits[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += L'"';
}

bool ReadQuoted(std::wstring_view text, std::size_t& pos, std::wstring& value)
{
    // Expects pos on the opening quote and moves it behind the closing one on success. On failure
    // pos stays where it was, while value may hold the part read so far.
    value.clear();
    if (pos >= text.size() || text[pos] != L'"')
        return false;
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'"') {
            pos = i + 1;
            return true;
        }
        // A text cannot run over the end of its line; AppendQuoted writes line breaks as $N.
        if (c == L'\n')
            return false;
        if (c != L'$') {
            value += c;
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case L'"':
        case L'$':
            value += text[i];
            break;
        case L'N':
            value += L'\n';
            break;
        case L'R':
            value += L'\r';
            break;
        case L'T':
            value += L'\t';
            break;
        default: {
            // The letters N, R and T are no hex digits, so the named escapes and the two-digit
            // codes cannot be confused. $41 gives 4 * 16 + 1 = 65, the letter A.
            auto hex = [](wchar_t h) {
                return h >= L'0' && h <= L'9' ? h - L'0' : h >= L'A' && h <= L'F' ? h - L'A' + 10 : -1;
            };
            if (i + 1 >= text.size() || hex(text[i]) < 0 || hex(text[i + 1]) < 0)
                return false;
            value += wchar_t(hex(text[i]) * 16 + hex(text[i + 1]));
            // Skips the second digit; the loop header steps over the first.
            ++i;
        }
        }
    }
    return false;
}

void AppendXmlEscaped(std::wstring& out, std::wstring_view value, bool attribute)
{
    // Quotes need an escape only where they would end an attribute value, so element text keeps
    // them.
    for (wchar_t c : value) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += attribute ? L"&quot;" : L"\"";
            break;
        default:
            if (c < 0x20 && c != L'\n' && c != L'\t' && c != L'\r') {
                // The original character is lost here: such a value comes back from XML with
                // U+FFFD, while the quoted form of the line format keeps it.
                out += L'\xFFFD'; // XML 1.0 has no way to hold other control characters
            } else if (c < 0x20 && (attribute || c == L'\r')) {
                // An XML parser turns raw tabs and line breaks in attributes into spaces, and a
                // raw carriage return into a line feed or nothing anywhere. As references they
                // survive: a tab in an attribute is written as number 9.
                out += L"&#";
                out += std::to_wstring(int(c));
                out += L';';
            } else {
                out += c;
            }
        }
    }
}

void AppendCData(std::wstring& out, std::wstring_view value)
{
    out += L"<![CDATA[";
    std::size_t from = 0;
    // The end mark cannot occur inside a section, so it is split over two. For a]]>b, found at 1,
    // the first section gets a]] and the search goes on at 3, so the second gets >b. A reader has
    // to join neighbouring sections, as OwnCode does.
    for (std::size_t at; (at = value.find(L"]]>", from)) != std::wstring_view::npos; from = at + 2) {
        out.append(value.substr(from, at + 2 - from));
        out += L"]]><![CDATA[";
    }
    out.append(value.substr(from));
    out += L"]]>";
}

bool LooksLikeXml(std::wstring_view text)
{
    // The first character that is neither blank nor a byte order mark decides. Empty or blank
    // input counts as the line form, which reads it as no networks.
    for (wchar_t c : text)
        if (!IsBlank(c) && c != 0xFEFF)
            return c == L'<';
    return false;
}

// ---------------------------------------------------------------- fields

void CFieldIO::PutNumber(const wchar_t* key, long long value)
{
    // Room for the 19 or 20 digits of a 64-bit value and a sign. The digits are filled in from the
    // end, as the division yields the lowest one first.
    wchar_t digits[24];
    wchar_t* end = digits + 24;
    wchar_t* p = end;
    bool negative = value < 0;
    // Negating as unsigned is defined for the lowest long long too, whose positive counterpart
    // does not fit the signed type.
    unsigned long long v =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    // Runs at least once, so that 0 gives one digit and not an empty text.
    do {
        *--p = wchar_t(L'0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        *--p = L'-';
    Put(key, std::wstring_view(p, std::size_t(end - p)));
}

void CFieldIO::Put(const wchar_t* key, std::wstring_view value)
{
    switch (m_mode) {
    // The value goes in without quotes, so it must not hold blanks or start with a quote. Str and
    // Points, whose values may, write their own quoted text and do not come here in this mode.
    case Mode::Text:
        *m_out += L' ';
        *m_out += key;
        *m_out += L'=';
        *m_out += value;
        break;
    case Mode::Xml:
        *m_out += L' ';
        *m_out += key;
        *m_out += L"=\"";
        AppendXmlEscaped(*m_out, value, true);
        *m_out += L'"';
        break;
    case Mode::Collect:
        // Kept unescaped: WriteRecordDom hands the pairs to pugixml, which escapes when it saves.
        m_pairs.emplace_back(key, value);
        break;
    case Mode::Read:
        break;
    }
}

// Wide text of UTF-8 bytes (ASCII taken directly; invalid sequences become U+FFFD).
static void WideOf(const char* utf8, std::wstring& out)
{
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    bool ascii = true;
    for (const unsigned char* q = p; *q; ++q)
        if (*q >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        for (; *p; ++p)
            out += wchar_t(*p);
        return;
    }
    out = qe::Utf8ToWide(utf8);
}

bool CFieldIO::Find(const wchar_t* key, std::wstring_view& value)
{
    // Fields of the line form come from the parsed record, otherwise the attributes of the node
    // are searched. In both cases the first of several equal keys wins.
    if (m_fields) {
        for (const auto& [k, v] : *m_fields)
            if (k == key) {
                value = v;
                return true;
            }
        return false;
    }
    for (pugi::xml_attribute a = m_node.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        std::size_t i = 0;
        // Compares in place, without widening each attribute name. Both strings must end at the
        // same index, so "id" matches neither "idx" nor "i".
        while (key[i] && name[i] && wchar_t(static_cast<unsigned char>(name[i])) == key[i])
            ++i;
        if (key[i] == 0 && name[i] == 0) {
            WideOf(a.value(), m_scratch);
            // The view points into m_scratch, which the next lookup overwrites; callers have to
            // use or copy the value before they ask for another key.
            value = m_scratch;
            return true;
        }
    }
    return false;
}

void CFieldIO::Str(const wchar_t* key, std::wstring& value)
{
    // A missing field leaves value as it is. Since empty texts are not written, a record must hold
    // its defaults before it is read, or an old text would survive.
    if (m_mode == Mode::Read) {
        std::wstring_view v;
        if (Find(key, v))
            value.assign(v);
        return;
    }
    if (value.empty())
        return;
    if (m_mode == Mode::Text) {
        *m_out += L' ';
        *m_out += key;
        *m_out += L'=';
        // Quoted even without blanks in it, so that a text may hold spaces, quotes and line
        // breaks.
        AppendQuoted(*m_out, value);
        return;
    }
    Put(key, value);
}

void CFieldIO::Int(const wchar_t* key, int& value, int min, int max)
{
    if (m_mode == Mode::Read) {
        std::wstring_view v;
        long long n = 0;
        if (!Find(key, v))
            return;
        // A number that is malformed or out of range leaves value alone and sets the error, which
        // the Fill functions look at after Exchange. The message quotes at most 40 characters of
        // the input.
        if (!ParseNumber(v, min, max, n))
            SetError(std::wstring(L"field \"") + key + L"\": bad number \"" + std::wstring(v.substr(0, 40)) + L"\"");
        else
            value = int(n);
        return;
    }
    // Zero is left out and comes back as the default of the record, so a field whose default is
    // not 0 would not survive this.
    if (value != 0)
        PutNumber(key, value);
}

void CFieldIO::UInt(const wchar_t* key, std::uint32_t& value)
{
    if (m_mode == Mode::Read) {
        std::wstring_view v;
        long long n = 0;
        if (!Find(key, v))
            return;
        // The limit is the full unsigned range, up to 4294967295, which Int could not return in
        // its int.
        if (!ParseNumber(v, 0, 0xFFFFFFFFLL, n))
            SetError(std::wstring(L"field \"") + key + L"\": bad number \"" + std::wstring(v.substr(0, 40)) + L"\"");
        else
            value = std::uint32_t(n);
        return;
    }
    if (value != 0)
        PutNumber(key, value);
}

void CFieldIO::Bool(const wchar_t* key, bool& value)
{
    if (m_mode == Mode::Read) {
        std::wstring_view v;
        if (!Find(key, v))
            return;
        // Both spellings are read in either form, although the line form writes 1 and the others
        // write true. False is not written at all.
        if (v == L"1" || v == L"true")
            value = true;
        else if (v == L"0" || v == L"false")
            value = false;
        else
            SetError(std::wstring(L"field \"") + key + L"\": bad flag \"" + std::wstring(v.substr(0, 40)) + L"\"");
        return;
    }
    if (value)
        Put(key, m_mode == Mode::Text ? L"1" : L"true");
}

void CFieldIO::Points(const wchar_t* key, std::vector<std::uint32_t>& points)
{
    if (m_mode == Mode::Read) {
        std::wstring_view text;
        if (!Find(key, text))
            return;
        // A present field replaces the old points, even with an empty value. After a bad point the
        // ones before it stay in the list and the error tells the caller to drop the record.
        points.clear();
        while (!text.empty()) {
            std::size_t space = text.find(L' ');
            std::wstring_view item = text.substr(0, space);
            // Exactly one space separates points: a second one in a row gives an empty item, which
            // has no comma and is refused. One space at the very end is accepted.
            text = space == std::wstring_view::npos ? std::wstring_view() : text.substr(space + 1);
            std::size_t comma = item.find(L',');
            long long x = 0, y = 0;
            if (comma == std::wstring_view::npos || !ParseNumber(item.substr(0, comma), -32768, 32767, x) ||
                !ParseNumber(item.substr(comma + 1), -32768, 32767, y)) {
                SetError(std::wstring(L"field \"") + key + L"\": bad point \"" + std::wstring(item.substr(0, 40)) +
                         L"\"");
                return;
            }
            // x takes the low 16 bits and y the high ones. The step through uint16_t keeps the
            // sign of a negative x out of the y half: 10,-2 gives 0x000A and 0xFFFE, packed as
            // 0xFFFE000A.
            points.push_back(std::uint32_t(std::uint16_t(x)) | (std::uint32_t(std::uint16_t(y)) << 16));
        }
        return;
    }
    if (points.empty())
        return;
    std::wstring text;
    for (std::uint32_t p : points) {
        if (!text.empty())
            text += L' ';
        // Back through int16_t to regain the sign: 0xFFFE is written as -2.
        text += std::to_wstring(std::int16_t(p & 0xFFFF));
        text += L',';
        text += std::to_wstring(std::int16_t(p >> 16));
    }
    if (m_mode == Mode::Text) {
        *m_out += L' ';
        *m_out += key;
        *m_out += L'=';
        // The spaces between the points would end an unquoted value, so the line form needs quotes
        // here.
        AppendQuoted(*m_out, text);
        return;
    }
    Put(key, text);
}

// ---------------------------------------------------------------- writers

void WriteRecordText(IGraphRecord& record, std::wstring& out, int depth)
{
    // The dots carry the tree: a child follows its parent with one dot more, so "@.pin" belongs to
    // the nearest "@" line without dots above it. Each record is written before its children
    // because the reader attaches a line to records it has already seen.
    out += L'@';
    out.append(std::size_t(depth), L'.');
    out += record.RecordTag();
    CFieldIO io(CFieldIO::Mode::Text, &out);
    record.Exchange(io);
    out += L'\n';
    std::vector<IGraphRecord*> children;
    record.GetChildRecords(children);
    for (IGraphRecord* child : children)
        WriteRecordText(*child, out, depth + 1);
}

void WriteRecordXml(IGraphRecord& record, std::wstring& out)
{
    out += L'<';
    out += record.RecordTag();
    // The start tag is still open here, so that Exchange can add the fields as attributes; it is
    // closed once it is known whether children follow.
    CFieldIO io(CFieldIO::Mode::Xml, &out);
    record.Exchange(io);
    std::vector<IGraphRecord*> children;
    record.GetChildRecords(children);
    if (children.empty()) {
        out += L"/>\n";
        return;
    }
    out += L">\n";
    for (IGraphRecord* child : children)
        WriteRecordXml(*child, out);
    out += L"</";
    out += record.RecordTag();
    out += L">\n";
}

void WriteRecordDom(IGraphRecord& record, pugi::xml_node parent)
{
    // Builds nodes instead of text from the same Exchange, with keys and values converted to UTF-8
    // for pugixml. The field rules are those of the XML text: true for a flag, nothing for zero or
    // empty.
    pugi::xml_node node = parent.append_child(WideToUtf8String(record.RecordTag()).c_str());
    CFieldIO io(CFieldIO::Mode::Collect);
    record.Exchange(io);
    for (const auto& [key, value] : io.Pairs())
        node.append_attribute(WideToUtf8String(key).c_str()).set_value(WideToUtf8String(value).c_str());
    std::vector<IGraphRecord*> children;
    record.GetChildRecords(children);
    for (IGraphRecord* child : children)
        WriteRecordDom(*child, node);
}

void WriteNetworkHeaderText(const NetworkHeader& header, std::wstring& out)
{
    // An order of 5, a size of 300 by 200 and flag 2 give "$N:5^ 300,200 flag=2". Order and size
    // are always there, since the reader demands them; the other fields appear when they differ
    // from a valid network without label and flag.
    out += L"$N:";
    out += std::to_wstring(header.order);
    out += L"^ ";
    out += std::to_wstring(header.width);
    out += L',';
    out += std::to_wstring(header.height);
    if (!header.valid)
        out += L" error=1";
    if (!header.label.empty()) {
        out += L" label=";
        AppendQuoted(out, header.label);
    }
    if (header.flag != 0)
        out += L" flag=" + std::to_wstring(header.flag);
    out += L'\n';
}

void WriteNetworkHeaderXml(const NetworkHeader& header, std::wstring& out, bool selfClose)
{
    // Each piece begins with the quote that closes the value before it, so the optional flag and
    // the two endings fit behind the label alike. With selfClose the element is complete and no
    // end tag may follow.
    out += L"<network order=\"N:";
    out += std::to_wstring(header.order);
    out += L"\" width=\"";
    out += std::to_wstring(header.width);
    out += L"\" height=\"";
    out += std::to_wstring(header.height);
    out += header.valid ? L"\" error=\"false\" label=\"" : L"\" error=\"true\" label=\"";
    AppendXmlEscaped(out, header.label, true);
    if (header.flag != 0)
        out += L"\" flag=\"" + std::to_wstring(header.flag);
    out += selfClose ? L"\"/>\n" : L"\">\n";
}

// ---------------------------------------------------------------- readers

namespace {

// One line of the text form: "@" dots tag fields. Values with escapes are unescaped into strings.
bool ParseRecordLine(std::wstring_view line, int& depth, RawRecord& record, std::deque<std::wstring>& strings,
                     std::wstring& error)
{
    // Starts at 1 because the caller has made sure that line begins with "@". Tag and values are
    // views into line or strings, so both must outlive the record.
    std::size_t i = 1;
    depth = 0;
    while (i < line.size() && line[i] == L'.')
        ++depth, ++i;
    std::size_t tagStart = i;
    while (i < line.size() && !IsBlank(line[i]))
        ++i;
    record.tag = line.substr(tagStart, i - tagStart);
    if (record.tag.empty()) {
        error = L"element without a name";
        return false;
    }
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        std::size_t keyStart = i;
        while (i < line.size() && line[i] != L'=' && !IsBlank(line[i]))
            ++i;
        // Covers a word without "=", a blank before the "=" and an empty key.
        if (i >= line.size() || line[i] != L'=' || i == keyStart) {
            error = L"field without a value in \"" + std::wstring(line.substr(0, 60)) + L"\"";
            return false;
        }
        std::wstring_view key = line.substr(keyStart, i - keyStart);
        ++i;
        std::wstring_view value;
        if (i < line.size() && line[i] == L'"') {
            std::size_t close = i + 1;
            // Stops at whichever comes first, the closing quote or an escape, so that plain values
            // need no copy.
            while (close < line.size() && line[close] != L'"' && line[close] != L'$')
                ++close;
            if (close < line.size() && line[close] == L'"') {
                value = line.substr(i + 1, close - i - 1); // no escapes: the text itself
                i = close + 1;
            } else {
                // A deque keeps its elements in place when it grows at the end, so views into
                // earlier strings stay good. ReadQuoted starts again at the opening quote, as i
                // has not moved.
                strings.emplace_back();
                if (!ReadQuoted(line, i, strings.back())) {
                    error = L"unterminated text in \"" + std::wstring(line.substr(0, 60)) + L"\"";
                    return false;
                }
                value = strings.back();
            }
        } else {
            std::size_t valueStart = i;
            while (i < line.size() && !IsBlank(line[i]))
                ++i;
            value = line.substr(valueStart, i - valueStart);
        }
        record.fields.emplace_back(key, value);
    }
    return true;
}

// "$N:<order>^ <w>,<h>" and optional fields.
bool ParseNetworkHeaderLine(std::wstring_view line, RawNetwork& network, std::wstring& error)
{
    NetworkHeader& header = network.header;
    // The caller has checked for "$N:", so the order stands between index 3 and the caret. The
    // first caret is the right one, as a label that may hold another comes after it.
    std::size_t caret = line.find(L'^');
    long long order = 0, w = 0, h = 0;
    if (caret == std::wstring_view::npos || !ParseNumber(line.substr(3, caret - 3), 0, 0xFFFFFFFFLL, order)) {
        error = L"bad network order in \"" + std::wstring(line.substr(0, 40)) + L"\"";
        return false;
    }
    std::size_t i = caret + 1;
    while (i < line.size() && line[i] == L' ')
        ++i;
    std::size_t comma = line.find(L',', i);
    // The search starts at the comma, so the size ends at the first space behind it; "300, 200"
    // therefore has an empty height and is refused.
    std::size_t end = line.find(L' ', comma == std::wstring_view::npos ? i : comma);
    if (end == std::wstring_view::npos)
        end = line.size();
    if (comma == std::wstring_view::npos || comma > end || !ParseNumber(line.substr(i, comma - i), 0, 100000, w) ||
        !ParseNumber(line.substr(comma + 1, end - comma - 1), 0, 100000, h)) {
        error = L"bad network size in \"" + std::wstring(line.substr(0, 40)) + L"\"";
        return false;
    }
    header.order = std::uint32_t(order);
    header.width = int(w);
    header.height = int(h);
    if (end == line.size())
        return true;
    // The optional fields parse as the fields of a record line "@N ...".
    std::wstring& rest = network.strings.emplace_back(L"@N" + std::wstring(line.substr(end)));
    // The text is kept in network.strings because the fields are views into it. ParseRecordLine
    // may add unescaped values to the same deque without moving it.
    RawRecord extra;
    int depth = 0;
    if (!ParseRecordLine(rest, depth, extra, network.strings, error))
        return false;
    // Keys other than these three are passed over without an error. Here a repeated key lets the
    // last one win, unlike in Find.
    for (const auto& [key, value] : extra.fields) {
        if (key == L"label")
            header.label = value;
        else if (key == L"error")
            header.valid = !(value == L"1" || value == L"true");
        else if (key == L"flag" && !ParseFlag(value, header.flag))
            return error = L"bad network flag", false;
    }
    return true;
}

bool ReadTextNetworks(std::wstring_view text, const NetworkSink& sink, std::wstring& error, std::wstring_view* rest)
{
    std::size_t pos = 0;
    RawNetwork network;
    bool open = false;
    // This form has no element around its networks, so the sink gets an empty root name.
    const std::wstring noRoot;
    std::vector<RawRecord*> stack;
    int lineNo = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find(L'\n', pos);
        std::size_t next = eol == std::wstring_view::npos ? text.size() : eol + 1;
        std::wstring_view line = text.substr(pos, (eol == std::wstring_view::npos ? text.size() : eol) - pos);
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        ++lineNo;
        // what may be error itself; the sum is built as a new string before it is assigned, so
        // that does no harm. Errors from the sink are passed on without a line number.
        auto fail = [&](const std::wstring& what) {
            error = L"line " + std::to_wstring(lineNo) + L": " + what;
            return false;
        };
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first]))
            ++first;
        if (!open) {
            if (first == line.size()) {
                pos = next;
                continue;
            }
            if (line.substr(first, 3) != L"$N:") {
                // A caller that asks for rest gets everything from the start of this line, and the
                // read counts as a success. Without it such text between networks is an error.
                if (rest) {
                    *rest = text.substr(pos);
                    return true;
                }
                return fail(L"network expected, found \"" + std::wstring(line.substr(0, 40)) + L"\"");
            }
            network.header = NetworkHeader();
            // Clearing keeps the memory for the next network but ends every view and pointer the
            // previous one handed out.
            network.items.clear();
            network.records.clear();
            network.strings.clear();
            open = true;
            if (!ParseNetworkHeaderLine(line.substr(first), network, error))
                return fail(error);
            stack.clear();
        } else if (line.substr(first) == L"$E") {
            // Nothing but a carriage return may follow the mark: "$E" with a space behind it ends
            // in the unexpected text error below.
            open = false;
            network.items.resize(network.records.size());
            // The pointers are taken now, when records no longer grows; any earlier push_back
            // could have moved the records.
            for (std::size_t k = 0; k < network.records.size(); ++k) {
                network.items[k].tag.assign(network.records[k].tag);
                network.items[k].text = &network.records[k];
            }
            if (!sink(network, noRoot, error))
                return false;
        } else if (first < line.size() && line[first] == L'@') {
            int depth = 0;
            RawRecord record;
            if (!ParseRecordLine(line.substr(first), depth, record, network.strings, error))
                return fail(error);
            // stack holds the path to the last record, so depth may be one below it at most: after
            // "@a" a line with one dot is its child, one with two dots has no parent. The second
            // limit bounds the recursion over the children later.
            if (depth > int(stack.size()) || depth >= GraphMaxDepth)
                return fail(depth >= GraphMaxDepth ? L"elements nested too deep" : L"element without a parent");
            std::vector<RawRecord>& siblings = depth == 0 ? network.records : stack[depth - 1]->children;
            siblings.push_back(std::move(record));
            // Growing siblings may move its records, so entries from this depth on can be stale
            // and are cut off. The parents above lie in other vectors and keep their addresses.
            stack.resize(std::size_t(depth));
            stack.push_back(&siblings.back());
        } else if (first != line.size()) {
            return fail(L"unexpected text \"" + std::wstring(line.substr(0, 40)) + L"\"");
        }
        pos = next;
    }
    // A network cut off by the end of the text has not reached the sink, though the ones before it
    // have; on any error the caller has to discard what it built from them.
    if (open)
        return error = L"network not closed (\"$E\" missing)", false;
    if (rest)
        *rest = std::wstring_view();
    return true;
}

std::wstring Wide(const char* utf8)
{
    std::wstring out;
    WideOf(utf8, out);
    return out;
}

bool XmlNetwork(pugi::xml_node node, RawNetwork& network, std::wstring& error)
{
    // Expects a fresh network. A missing order gives an empty text and is refused, a missing size
    // counts as 0, and a missing error attribute means valid.
    std::wstring order = Wide(node.attribute("order").value());
    long long n = 0, w = 0, h = 0;
    if (order.size() < 2 || order.compare(0, 2, L"N:") != 0 || !ParseNumber(order.substr(2), 0, 0xFFFFFFFFLL, n)) {
        error = L"bad network order \"" + order.substr(0, 40) + L"\"";
        return false;
    }
    if (!ParseNumber(Wide(node.attribute("width").as_string("0")), 0, 100000, w) ||
        !ParseNumber(Wide(node.attribute("height").as_string("0")), 0, 100000, h)) {
        error = L"bad network size";
        return false;
    }
    network.header.order = std::uint32_t(n);
    network.header.width = int(w);
    network.header.height = int(h);
    std::string err = node.attribute("error").as_string("false");
    network.header.valid = !(err == "true" || err == "1");
    network.header.label = Wide(node.attribute("label").value());
    if (node.attribute("flag") && !ParseFlag(Wide(node.attribute("flag").value()), network.header.flag))
        return error = L"bad network flag", false;
    for (pugi::xml_node child : node.children()) {
        // Comments and text between the elements are skipped without an error.
        if (child.type() != pugi::node_element)
            continue;
        RawItem& item = network.items.emplace_back();
        WideOf(child.name(), item.tag);
        item.xml = child;
    }
    return true;
}

// A "code" element with its attributes and its text.
void OwnCode(pugi::xml_node node, OwnedRecord& record)
{
    // Copies everything into strings of its own, since these records stay with the caller after
    // the document is gone.
    for (pugi::xml_attribute a : node.attributes())
        record.fields.emplace_back(Wide(a.name()), Wide(a.value()));
    std::string text;
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    // XML names cannot contain "#", so this key does not meet an attribute of the same name.
    record.fields.emplace_back(L"#text", qe::Utf8ToWide(text));
}

// UTF-8 bytes of a text (no copy of the text itself; values beyond Unicode become U+FFFD).
std::string Utf8(std::wstring_view text)
{
    // Four bytes for each character is the most UTF-8 takes, so the loop can write without
    // checking for room; the rest is cut off at the end.
    std::string out(text.size() * 4, '\0');
    char* o = out.data();
    for (wchar_t w : text) {
        auto c = std::uint32_t(w);
        if (c < 0x80) {
            *o++ = char(c);
            continue;
        }
        // Surrogate halves have no UTF-8 form and are replaced too. For U+00E9 the two-byte branch
        // gives 0xC3, and the shared last byte is 0x80 | 0x29 = 0xA9.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = char(0x80 | (c & 0x3F));
    }
    out.resize(std::size_t(o - out.data()));
    return out;
}

bool ReadXmlNetworks(std::wstring_view text, const NetworkSink& sink, std::wstring& error,
                     std::vector<std::wstring>* roots, std::vector<OwnedRecord>* codeRecords)
{
    std::string bytes = Utf8(text);
    pugi::xml_document doc;
    // The document is parsed inside bytes and points into it, so bytes is declared first and
    // destroyed last. The fragment option permits several elements side by side at the top, such
    // as bare networks.
    pugi::xml_parse_result parsed = doc.load_buffer_inplace(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
    if (!parsed) {
        error = L"XML not well formed at byte " + std::to_wstring(parsed.offset) + L": " + Wide(parsed.description());
        return false;
    }
    RawNetwork network;
    for (pugi::xml_node top : doc.children()) {
        if (top.type() == pugi::node_pcdata) {
            // Fragment parsing keeps text at the top level as nodes, so stray characters have to
            // be caught here.
            for (const char* c = top.value(); *c; ++c)
                if (!IsBlank(wchar_t(*c)))
                    return error = L"text outside the XML elements", false;
            continue;
        }
        if (top.type() != pugi::node_element)
            continue;
        if (std::string_view(top.name()) == "network") {
            network = RawNetwork();
            if (!XmlNetwork(top, network, error) || !sink(network, std::wstring(), error))
                return false;
            continue;
        }
        std::wstring root = Wide(top.name());
        // Every root is noted in order, also one without networks, for which no sink call would
        // tell its name. The name is not judged here; a sink can do that with TakeRoot.
        if (roots)
            roots->push_back(root);
        for (pugi::xml_node child : top.children()) {
            if (child.type() != pugi::node_element)
                continue;
            std::string_view name = child.name();
            if (name == "network") {
                // A new object for each network, as XmlNetwork appends items and leaves the flag
                // alone when the attribute is missing.
                network = RawNetwork();
                if (!XmlNetwork(child, network, error) || !sink(network, root, error))
                    return false;
            } else if (name == "code" && codeRecords) {
                // Code is accepted when the caller gives a place for it; otherwise the element
                // falls through to the unknown element error.
                OwnCode(child, codeRecords->emplace_back());
            } else {
                error =
                    L"unknown element \"" + Wide(child.name()).substr(0, 40) + L"\" in \"" + root.substr(0, 40) + L"\"";
                return false;
            }
        }
    }
    return true;
}

bool FillText(IGraphRecord& record, const RawRecord& raw, std::wstring& error, int depth)
{
    // The first of the nested calls gets its depth from the caller, and the check comes before any
    // work, so deep input ends in an error and not in a full stack.
    if (depth >= GraphMaxDepth)
        return error = L"elements nested too deep", false;
    CFieldIO io(raw.fields);
    record.Exchange(io);
    // Exchange has no result of its own, so the error is fetched from io before any child is made.
    // Fields that Exchange does not ask for go unnoticed.
    if (!io.Error().empty()) {
        error = std::wstring(L"\"") + record.RecordTag() + L"\": " + io.Error();
        return false;
    }
    for (const RawRecord& child : raw.children) {
        // The record decides which children it takes, by tag; null means unknown. The new child is
        // not deleted here, not even when filling it fails, so it stays with its parent.
        IGraphRecord* made = record.NewChildRecord(child.tag);
        if (!made) {
            error = L"unknown element \"" + std::wstring(child.tag.substr(0, 40)) + L"\" in \"" + record.RecordTag() +
                    L"\"";
            return false;
        }
        if (!FillText(*made, child, error, depth + 1))
            return false;
    }
    return true;
}

} // namespace

bool ReadNetworks(std::wstring_view text, const NetworkSink& sink, std::wstring& error,
                  std::vector<std::wstring>* roots, std::wstring_view* rest, std::vector<OwnedRecord>* codeRecords)
{
    // Cleared up front because the XML branch does not touch it. In turn, roots and codeRecords
    // are left alone by the line form.
    if (rest)
        *rest = std::wstring_view();
    if (LooksLikeXml(text))
        return ReadXmlNetworks(text, sink, error, roots, codeRecords);
    return ReadTextNetworks(text, sink, error, rest);
}

bool FillRecord(IGraphRecord& record, pugi::xml_node node, std::wstring& error, int depth)
{
    // The counterpart of FillText for a DOM node: the same order, limit and messages, so both
    // forms accept the same trees.
    if (depth >= GraphMaxDepth)
        return error = L"elements nested too deep", false;
    CFieldIO io(node);
    record.Exchange(io);
    if (!io.Error().empty()) {
        error = std::wstring(L"\"") + record.RecordTag() + L"\": " + io.Error();
        return false;
    }
    std::wstring tag;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // One string serves all children of this node, which saves an allocation for each.
        WideOf(child.name(), tag);
        IGraphRecord* made = record.NewChildRecord(tag);
        if (!made) {
            error = L"unknown element \"" + tag.substr(0, 40) + L"\" in \"" + record.RecordTag() + L"\"";
            return false;
        }
        if (!FillRecord(*made, child, error, depth + 1))
            return false;
    }
    return true;
}

bool FillRecord(IGraphRecord& record, const RawItem& raw, std::wstring& error, int depth)
{
    // An item holds either a parsed line record or a node; text is null for items from XML.
    return raw.text ? FillText(record, *raw.text, error, depth) : FillRecord(record, raw.xml, error, depth);
}

std::wstring RawItem::Field(const wchar_t* key) const
{
    // Looks at one field before any element exists. A missing field and an empty one both give an
    // empty text, and the first of equal keys wins as in Find.
    if (text) {
        for (const auto& [k, v] : text->fields)
            if (k == key)
                return std::wstring(v);
        return {};
    }
    for (pugi::xml_attribute a : xml.attributes())
        if (Wide(a.name()) == key)
            return Wide(a.value());
    return {};
}

void AppendNetworkText(const NetworkHeader& header, const CPlcObjList& elements, std::wstring& out)
{
    WriteNetworkHeaderText(header, out);
    // The cast is not checked, so the list must hold nothing but CPlcGraphElement objects.
    for (CPlcObject* e : elements)
        WriteRecordText(*static_cast<CPlcGraphElement*>(e), out);
    out += L"$E\n";
}

void AppendNetworkXml(const NetworkHeader& header, const CPlcObjList& elements, std::wstring& out)
{
    // An empty network is closed in its own tag, which is why nothing may be written after it.
    WriteNetworkHeaderXml(header, out, elements.IsEmpty());
    if (elements.IsEmpty())
        return;
    for (CPlcObject* e : elements)
        WriteRecordXml(*static_cast<CPlcGraphElement*>(e), out);
    out += L"</network>\n";
}

std::wstring SerializeNetwork(const NetworkHeader& header, const CPlcObjList& elements)
{
    std::wstring out;
    // The form comes from the process-wide setting; callers that need a certain one use the Append
    // functions directly.
    if (CPlcGraphCode::IsXML())
        AppendNetworkXml(header, elements, out);
    else
        AppendNetworkText(header, elements, out);
    return out;
}

bool TakeRoot(const std::wstring& root, std::initializer_list<const wchar_t*> allowed, std::wstring& error)
{
    // Networks of the line form and bare ones in XML have no root and fit every body kind.
    if (root.empty())
        return true;
    for (const wchar_t* name : allowed)
        if (root == name)
            return true;
    error = L"unknown body root \"" + root.substr(0, 40) + L"\"";
    return false;
}

bool FillElements(const RawNetwork& raw, const std::function<CPlcGraphElement*(const std::wstring& tag)>& make,
                  std::wstring& error)
{
    for (const RawItem& item : raw.items) {
        // Whoever supplies make keeps the element: nothing is deleted here, and after an error the
        // elements made so far remain with it.
        CPlcGraphElement* element = make(item.tag);
        if (!element) {
            error = L"network " + std::to_wstring(raw.header.order) + L": unknown element \"" + item.tag.substr(0, 40) +
                    L"\"";
            return false;
        }
        // Depth starts at 1 because the network itself counts as the level above its elements.
        if (!FillRecord(*element, item, error, 1)) {
            error = L"network " + std::to_wstring(raw.header.order) + L": " + error;
            return false;
        }
    }
    return true;
}

} // namespace graph

std::wstring CPlcGraphElement::Serialize()
{
    // One element with all its children, without a network header or end mark, so ReadNetworks
    // would not take the result as it stands.
    std::wstring out;
    if (CPlcGraphCode::IsXML())
        graph::WriteRecordXml(*this, out);
    else
        graph::WriteRecordText(*this, out);
    return out;
}
