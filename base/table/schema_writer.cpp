#include "base/table/schema_writer_internal.h"

#include <algorithm>

namespace qor_base {

namespace {

bool OddQuotes(std::string_view s) { return std::count(s.begin(), s.end(), '\'') % 2 != 0; }

// Every ";" of the name stands inside quotes, so none ends the piece.
bool KeepsWhole(std::string_view name) {
  bool quoted = false;
  for (char c : name) {
    if (c == '\'') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      return false;
    }
  }
  return true;
}

bool StartsWithMark(std::string_view s) { return !s.empty() && (s[0] == '<' || s[0] == '>'); }

// The name as written before its ":": as it stands, or in quotes, which the
// parser takes off again.
bool WriteName(std::string_view name, std::string* out) {
  bool looks_quoted = name.size() >= 2 && name.front() == '\'' && name.back() == '\'';
  if (!StartsWithMark(name) && !looks_quoted && KeepsWhole(name)) {
    out->assign(name.data(), name.size());
    return true;
  }
  std::string quoted = "'" + std::string(name) + "'";
  if (!KeepsWhole(quoted)) return false;
  *out = std::move(quoted);
  return true;
}

}  // namespace

SchemaWriter::SchemaWriter(std::string_view base) {
  size_t eq = base.find('=');
  has_prefix_ = eq != std::string_view::npos;
  text_.assign(base.data(), base.size());
  quoted_ = OddQuotes(has_prefix_ ? base.substr(eq + 1) : base);
}

void SchemaWriter::Append(std::string_view s) {
  // A "=" in a name would end a prefix there: an empty prefix goes first.
  if (!has_prefix_ && s.find('=') != std::string_view::npos) {
    text_.insert(text_.begin(), '=');
    has_prefix_ = true;
  }
  text_.append(s.data(), s.size());
  if (OddQuotes(s)) quoted_ = !quoted_;
}

void SchemaWriter::AddPiece(const TableColumn& col) {
  // The piece lost its key mark; one that starts like a mark again is written anew.
  if (quoted_ || StartsWithMark(col.piece)) {
    AddColumn(col.name, col.type, col.count);
    return;
  }
  Append(col.piece);
}

void SchemaWriter::AddColumn(std::string_view name, uint32_t type, uint32_t count) {
  std::string piece;
  if (quoted_ || type >= std::char_traits<char>::length(kTypeLetters) || !WriteName(name, &piece)) {
    ok_ = false;
    return;
  }
  piece += ':';
  if (count != 1) piece += std::to_string(count);
  piece += kTypeLetters[type];
  // Characters after the type letter are not read: a quote there closes the name's.
  if (OddQuotes(piece)) piece += '\'';
  Append(piece);
}

void SchemaWriter::AddPlain(std::string_view text) { Append(text); }

void SchemaWriter::Separate() {
  // The quote goes after the last ":" of the open piece: its column stays as it was.
  if (quoted_) Append("'");
  Append(";");
}

void SchemaWriter::EndWithSeparator() {
  if (quoted_ || text_.empty() || text_.back() != ';') Separate();
}

bool HasColumns(const TableSchema& schema, const std::vector<WantedColumn>& want, int32_t key_col,
                int32_t key_order) {
  if (!schema.valid() || schema.cols() != static_cast<int>(want.size())) return false;
  if (schema.key_col() != key_col || (key_col >= 0 && schema.key_order() != key_order)) return false;
  for (size_t i = 0; i < want.size(); ++i) {
    const TableColumn& got = schema.GetColumn(static_cast<int>(i));
    if (got.name != want[i].name || got.type != want[i].type || got.size != want[i].size) return false;
  }
  return true;
}

}  // namespace qor_base
