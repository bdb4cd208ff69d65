#pragma once
// Reversible substitutions that keep "<" and ">" out of leaf values in the text format,
// entity and percent decoding, and the small start-tag parser.

#include <string>
#include <string_view>
#include <vector>

namespace vdp {

// Chooses the substitution for a leaf value: "" (none needed), "S", "C" or "U".
const char* ChooseEncoding(std::string_view value);
// Encodes `value` for writing between tags; `method` receives the code for the "EN" attribute.
void EncodeNodeValue(std::string_view value, std::string& encoded, std::string& method);
// Reverses EncodeNodeValue; also accepts "URL", "H", "HTML", "XML" (any case).
std::string DecodeNodeValue(std::string_view text, std::string_view method);

// "%" -> "%25", "<" -> "%3C", ">" -> "%3E".
std::string XMLEncode_URL(std::string_view text);
// Percent-decodes %XX pairs; with `repeat`, passes run until one decodes nothing.
std::string XMLDecode_URL(std::string text, bool repeat);
// Decodes only &lt; &gt; &amp; in one pass.
std::string XMLDecode_HTML(std::string_view text);
// Decodes &amp; &lt; &gt; &quot; &#39; &apos; in one pass (what the writer's escaped
// attribute values hold).
std::string XMLDecode_Attribute(std::string_view text);
// Form-style decoding: "+" is a space, %XX a byte; broken escapes are dropped.
std::string URLDecodeA(std::string_view text);

// Splits one start tag into its tokens (element name, name=value pairs, stray marks).
void ParseTag(std::string_view tag, std::vector<std::string>& list);
// The value of attribute `name` (case-insensitive) of a start tag; empty when absent.
std::string ExtractAttrValue(std::string_view tag, std::string_view name);

// The obscured form stored by TXMLNode::SetValueOb (one-way as far as the store is concerned).
std::string ObscureValue(std::string_view value);

} // namespace vdp
