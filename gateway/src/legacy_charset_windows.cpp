#include "legacy_charset.h"

#include "code_points.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace gateway {
namespace {

using namespace std::string_view_literals;

struct CodePageLabel {
    std::string_view label;
    UINT codePage;
};

// Charset labels as servers send them (IANA names and their common aliases), and the Windows
// code page of each. Only code pages whose characters are at most two bytes and carry no state.
constexpr std::array<CodePageLabel, 62> CodePageLabels{{
    {"us-ascii"sv, 20127},    {"ascii"sv, 20127},       {"iso-8859-1"sv, 28591},
    {"iso8859-1"sv, 28591},   {"iso_8859-1"sv, 28591},  {"latin1"sv, 28591},
    {"l1"sv, 28591},          {"cp819"sv, 28591},       {"iso-8859-2"sv, 28592},
    {"latin2"sv, 28592},      {"iso-8859-3"sv, 28593},  {"iso-8859-4"sv, 28594},
    {"iso-8859-5"sv, 28595},  {"iso-8859-6"sv, 28596},  {"iso-8859-7"sv, 28597},
    {"iso-8859-8"sv, 28598},  {"iso-8859-9"sv, 28599},  {"latin5"sv, 28599},
    {"iso-8859-13"sv, 28603}, {"iso-8859-15"sv, 28605}, {"latin-9"sv, 28605},
    {"windows-1250"sv, 1250}, {"cp1250"sv, 1250},       {"windows-1251"sv, 1251},
    {"cp1251"sv, 1251},       {"windows-1252"sv, 1252}, {"cp1252"sv, 1252},
    {"windows-1253"sv, 1253}, {"cp1253"sv, 1253},       {"windows-1254"sv, 1254},
    {"cp1254"sv, 1254},       {"windows-1255"sv, 1255}, {"cp1255"sv, 1255},
    {"windows-1256"sv, 1256}, {"cp1256"sv, 1256},       {"windows-1257"sv, 1257},
    {"cp1257"sv, 1257},       {"windows-1258"sv, 1258}, {"cp1258"sv, 1258},
    {"windows-874"sv, 874},   {"tis-620"sv, 874},       {"koi8-r"sv, 20866},
    {"koi8-u"sv, 21866},      {"ibm866"sv, 866},        {"cp866"sv, 866},
    {"ibm850"sv, 850},        {"cp850"sv, 850},         {"ibm437"sv, 437},
    {"cp437"sv, 437},         {"macintosh"sv, 10000},   {"shift_jis"sv, 932},
    {"shift-jis"sv, 932},     {"sjis"sv, 932},          {"windows-31j"sv, 932},
    {"cp932"sv, 932},         {"gbk"sv, 936},           {"gb2312"sv, 936},
    {"cp936"sv, 936},         {"big5"sv, 950},          {"cp950"sv, 950},
    {"euc-kr"sv, 949},        {"cp949"sv, 949},
}};

std::optional<UINT> CodePageOf(std::string_view label) {
    const auto found =
        std::find_if(CodePageLabels.begin(), CodePageLabels.end(),
                     [label](const CodePageLabel& entry) { return entry.label == label; });
    if (found == CodePageLabels.end() || !IsValidCodePage(found->codePage)) {
        return std::nullopt;
    }
    return found->codePage;
}

int ByteCount(std::string_view bytes) {
    return static_cast<int>(bytes.size());
}

// The bytes' characters when they convert both ways unchanged; Windows' best-fit mappings and its
// stand-ins for undefined bytes do not, so those count as invalid, as they do for iconv.
std::optional<std::u16string> ConvertExactly(UINT codePage, std::string_view bytes) {
    const int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                          ByteCount(bytes), nullptr, 0);
    if (units <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), ByteCount(bytes), wide.data(),
                        units);
    std::string back(bytes.size(), '\0');
    BOOL usedDefault = FALSE;
    const int written = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), units,
                                            back.data(), ByteCount(back), nullptr, &usedDefault);
    if (usedDefault || written != ByteCount(bytes) || back != bytes) {
        return std::nullopt;
    }
    return std::u16string(wide.begin(), wide.end());
}

// Converts one character at a time: a lead byte of a double-byte code page takes the byte after
// it along. A byte that starts no exact character becomes U+FFFD, and decoding goes on after it.
std::u16string ConvertByCharacter(UINT codePage, std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const bool leadByte = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[i])) != 0;
        const std::size_t length = leadByte && i + 1 < bytes.size() ? 2 : 1;
        if (const auto character = ConvertExactly(codePage, bytes.substr(i, length))) {
            text += *character;
            i += length;
        } else {
            text += static_cast<char16_t>(ReplacementCharacter);
            ++i;
        }
    }
    return text;
}

} // namespace

std::optional<std::u16string> DecodeLegacyCharset(std::string_view bytes,
                                                  const std::string& label) {
    const std::optional<UINT> codePage = CodePageOf(label);
    if (!codePage) {
        return std::nullopt;
    }
    if (auto whole = ConvertExactly(*codePage, bytes)) {
        return whole;
    }
    return ConvertByCharacter(*codePage, bytes);
}

} // namespace gateway
