#include "mcp/json_io.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "text/utf8.h"

namespace quivertane {

namespace {

// Builds the value through the library's own tree builder, refusing nesting past the limit
// before the library ever sees it.
class DepthLimitedBuilder {
 public:
  using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
  explicit DepthLimitedBuilder(Json& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
  bool key(Json::string_t& v) { return dom_.key(v); }
  bool end_object() { --depth_; return dom_.end_object(); }
  bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
  bool end_array() { --depth_; return dom_.end_array(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  bool enter() { return ++depth_ <= JSON_MAX_DEPTH; }
  Dom dom_;
  int depth_ = 0;
};

}  // namespace



namespace {

void append_string(std::string& out, const std::string& s) {
  out.push_back('"');
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const size_t from = i;
      if (next_code_point(s, i)) {
        out.append(s, from, i - from);
      } else {
        out.append("\xEF\xBF\xBD");  // a broken byte in a stored name must not break the stream
        i = from + 1;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out.append(buf);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

}  // namespace

std::optional<Json> parse_json_text(std::string_view text) {
  // The library would skip a byte-order mark; on the wire it is just a character before the value.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  Json root;
  DepthLimitedBuilder builder(root);
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &builder, Json::input_format_t::json, true, false);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok || root.is_discarded()) return std::nullopt;
  return root;
}

void append_json_float(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out.append("null");
    return;
  }
  char buf[64];
  const double a = std::fabs(v);
  if (a == 0.0 || (a >= 1e-5 && a < 1e16)) {
    // Plain decimals over the range a tempo, beat or gain can take; shortest digits that read back.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string_view digits(buf, r.ptr - buf);
    out.append(digits);
    if (digits.find('.') == std::string_view::npos) out.append(".0");
    return;
  }
  // Exponent form: shortest mantissa, exponent without '+' or leading zeros ("1e20", "2.5e-7").
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, r.ptr - buf);
  const size_t e = s.find('e');
  out.append(s.substr(0, e + 1));
  std::string_view exp = s.substr(e + 1);
  if (!exp.empty() && exp[0] == '-') { out.push_back('-'); exp.remove_prefix(1); }
  else if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
  while (exp.size() > 1 && exp[0] == '0') exp.remove_prefix(1);
  out.append(exp);
}

void append_json(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out.append("null");
      break;
    case Json::value_t::boolean:
      out.append(v.get<bool>() ? "true" : "false");
      break;
    case Json::value_t::number_unsigned:
      out.append(std::to_string(v.get<Json::number_unsigned_t>()));
      break;
    case Json::value_t::number_integer:
      out.append(std::to_string(v.get<Json::number_integer_t>()));
      break;
    case Json::value_t::number_float:
      append_json_float(out, v.get<double>());
      break;
    case Json::value_t::string:
      append_string(out, v.get_ref<const std::string&>());
      break;
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const Json& e : v) {
        if (!first) out.push_back(',');
        first = false;
        append_json(out, e);
      }
      out.push_back(']');
      break;
    }
    case Json::value_t::object: {
      // The library's object is an ordered map of std::string: ascending byte order already.
      out.push_back('{');
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, it.key());
        out.push_back(':');
        append_json(out, it.value());
      }
      out.push_back('}');
      break;
    }
    case Json::value_t::binary:
      out.append("null");  // never built here; the wire has no binary form
      break;
  }
}

std::string write_json(const Json& value) {
  std::string out;
  append_json(out, value);
  return out;
}

}  // namespace quivertane
