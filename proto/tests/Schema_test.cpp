// Compares the generated descriptors with SchemaTable.txt, the schema as the server defines it:
// every message's fields (order, number, name, label, type, declared default) and every enum's
// values (order, name, number). The peers rely on all of these; none may drift.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "message.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// One indented row under a message: number, name, label, type and, if declared, the default. The
// default is optional so that no default and a declared empty text stay different.
struct FieldRow {
  int number = 0;
  std::string name;
  std::string label;
  std::string type;
  std::optional<std::string> declaredDefault;
};

// The fields keep the order of the table, which is compared with the order of declaration.
struct MessageRow {
  std::string name;
  std::string file;
  std::vector<FieldRow> fields;
};

// The order of the values counts as well: in proto2 the first one is what an unset field without a
// declared default reads as.
struct EnumRow {
  std::string name;
  std::string file;
  std::vector<std::pair<std::string, int>> values;
};

struct Table {
  std::vector<MessageRow> messages;
  std::vector<EnumRow> enums;
};

// Reads the table line by line. A line that starts in the first column opens a message or enum,
// and the indented lines after it belong to that type.
Table LoadTable() {
  std::ifstream in(PALVO_PROTO_TABLE);
  // A fatal assertion cannot be used in a function that returns a value. If the file does not
  // open, the table comes back empty and the checks of its size fail as well.
  EXPECT_TRUE(in) << "cannot open " << PALVO_PROTO_TABLE;
  Table table;
  enum { kNone, kMessage, kEnum } current = kNone;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    // Only the first character is tested, so the rows of a type must be indented with a space; a
    // tab would be taken for a new header.
    if (line[0] != ' ') {
      std::string kind, name, file;
      words >> kind >> name >> file;
      if (kind == "message") {
        table.messages.push_back({name, file, {}});
        current = kMessage;
      } else if (kind == "enum") {
        table.enums.push_back({name, file, {}});
        current = kEnum;
      } else {
        ADD_FAILURE() << "line " << lineNo << ": unknown row " << line;
      }
    } else if (current == kMessage) {
      FieldRow row;
      std::string extra;
      words >> row.number >> row.name >> row.label >> row.type;
      // The default is the fifth word, if there is one, and must not contain spaces. The word =""
      // becomes "" with its quotes kept, which is the form DefaultText produces.
      if (words >> extra) row.declaredDefault = extra.substr(1);  // drop the '='
      // The last message exists here, because the state becomes kMessage only after one has been
      // added.
      table.messages.back().fields.push_back(row);
    } else if (current == kEnum) {
      std::pair<std::string, int> value;
      words >> value.first >> value.second;
      table.enums.back().values.push_back(value);
    } else {
      // Reached by an indented line that comes before the first header.
      ADD_FAILURE() << "line " << lineNo << ": row outside a message or enum";
    }
  }
  return table;
}

// The table's word for how often a field may occur.
const char* LabelName(const FieldDescriptor& field) {
  if (field.is_required()) return "required";
  if (field.is_repeated()) return "repeated";
  return "optional";
}

// Messages and enums appear under their own names, without the leading dot of the descriptor
// format since full_name has none; the other types use the .proto keyword, such as int32 or bytes.
std::string TypeName(const FieldDescriptor& field) {
  if (field.type() == FieldDescriptor::TYPE_MESSAGE) return field.message_type()->full_name();
  if (field.type() == FieldDescriptor::TYPE_ENUM) return field.enum_type()->full_name();
  return field.type_name();
}

// The declared default in the table's notation: "" quoted for texts, names for enum values.
std::string DefaultText(const FieldDescriptor& field) {
  // The fallback text contains a space, while a default read from the table is a single word, so a
  // type without a case here can never match by accident.
  switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_STRING:
      return "\"" + field.default_value_string() + "\"";
    case FieldDescriptor::CPPTYPE_ENUM:
      return field.default_value_enum()->name();
    case FieldDescriptor::CPPTYPE_BOOL:
      return field.default_value_bool() ? "true" : "false";
    case FieldDescriptor::CPPTYPE_INT32:
      return std::to_string(field.default_value_int32());
    case FieldDescriptor::CPPTYPE_INT64:
      return std::to_string(field.default_value_int64());
    default:
      return "<unexpected type>";
  }
}

// Gives null for a name the pool does not know, so callers check before use. The pool owns the
// descriptor.
const FileDescriptor* SchemaFile(const std::string& name) {
  // Loading the envelope's file registers the other two, which it imports.
  QuarvMessage::descriptor();
  return DescriptorPool::generated_pool()->FindFileByName(name);
}

// Goes from the table to the generated code, so a type that exists only in the generated code is
// not noticed here; the counts in the next test close that gap.
TEST(ProtoSchema, MatchesTheServerTableFieldByField) {
  const Table table = LoadTable();
  const DescriptorPool* pool = DescriptorPool::generated_pool();
  QuarvMessage::descriptor();

  for (const MessageRow& row : table.messages) {
    SCOPED_TRACE("message " + row.name);
    const Descriptor* message = pool->FindMessageTypeByName(row.name);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->file()->name(), row.file);
    // Fatal, because the loop indexes the table's rows by the position of the generated field.
    ASSERT_EQ(message->field_count(), static_cast<int>(row.fields.size()));
    for (int i = 0; i < message->field_count(); ++i) {
      const FieldDescriptor& field = *message->field(i);
      const FieldRow& expected = row.fields[i];
      SCOPED_TRACE("field " + expected.name);
      EXPECT_EQ(field.name(), expected.name);
      EXPECT_EQ(field.number(), expected.number);
      EXPECT_STREQ(LabelName(field), expected.label.c_str());
      EXPECT_EQ(TypeName(field), expected.type);
      // Packing would put a repeated number on the wire as one length-delimited block instead of
      // one tag per value.
      EXPECT_FALSE(field.is_packed());
      // True only for a default written in the schema. The implied zero or empty value does not
      // count, so adding or dropping an explicit default is caught even when the value read stays
      // the same.
      EXPECT_EQ(field.has_default_value(), expected.declaredDefault.has_value());
      if (expected.declaredDefault) {
        EXPECT_EQ(DefaultText(field), *expected.declaredDefault);
      }
    }
  }

  for (const EnumRow& row : table.enums) {
    SCOPED_TRACE("enum " + row.name);
    const EnumDescriptor* enumType = pool->FindEnumTypeByName(row.name);
    ASSERT_NE(enumType, nullptr);
    EXPECT_EQ(enumType->file()->name(), row.file);
    // Fatal for the same reason as with the fields: the values are compared by position.
    ASSERT_EQ(enumType->value_count(), static_cast<int>(row.values.size()));
    for (int i = 0; i < enumType->value_count(); ++i) {
      EXPECT_EQ(enumType->value(i)->name(), row.values[i].first);
      EXPECT_EQ(enumType->value(i)->number(), row.values[i].second);
    }
  }
}

// The table and the generated files hold the same 181 messages and 63 enums, all top level in
// three files without package, services, extensions or options.
TEST(ProtoSchema, HoldsExactlyTheServerTypes) {
  const Table table = LoadTable();
  EXPECT_EQ(table.messages.size(), 181u);
  EXPECT_EQ(table.enums.size(), 63u);

  // What one schema file must hold. The numbers add up to the totals: 18 + 21 + 142 = 181 messages
  // and 20 + 8 + 35 = 63 enums.
  struct FileCounts {
    const char* name;
    int messages;
    int enums;
    std::vector<std::string> imports;
  };
  const FileCounts kFiles[] = {
      {"def.proto", 18, 20, {}},
      {"message.proto", 21, 8, {"def.proto", "mediamessage.proto"}},
      {"mediamessage.proto", 142, 35, {"def.proto"}},
  };
  // Counts the table's types per file, so that a type listed under the wrong file shows up even
  // when the totals are right. A file the table never names reads as 0.
  std::map<std::string, int> tableMessages;
  std::map<std::string, int> tableEnums;
  for (const MessageRow& row : table.messages) ++tableMessages[row.file];
  for (const EnumRow& row : table.enums) ++tableEnums[row.file];

  int messages = 0;
  int enums = 0;
  for (const FileCounts& expected : kFiles) {
    SCOPED_TRACE(expected.name);
    const FileDescriptor* file = SchemaFile(expected.name);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
    EXPECT_EQ(file->package(), "");
    EXPECT_EQ(file->service_count(), 0);
    EXPECT_EQ(file->extension_count(), 0);
    // The one file option chooses how the classes are generated, which never
    // reaches the wire; nothing else may be set.
    google::protobuf::FileOptions options = file->options();
    EXPECT_EQ(options.optimize_for(), google::protobuf::FileOptions::SPEED);
    // With the one expected option cleared from the copy, any other option that is set leaves
    // bytes behind and fails the size check.
    options.clear_optimize_for();
    EXPECT_EQ(options.ByteSizeLong(), 0u);
    EXPECT_EQ(file->message_type_count(), expected.messages);
    EXPECT_EQ(file->enum_type_count(), expected.enums);
    EXPECT_EQ(tableMessages[expected.name], expected.messages);
    EXPECT_EQ(tableEnums[expected.name], expected.enums);
    // Protects the indexing of the expected imports, whose order is compared too.
    ASSERT_EQ(file->dependency_count(), static_cast<int>(expected.imports.size()));
    for (int i = 0; i < file->dependency_count(); ++i)
      EXPECT_EQ(file->dependency(i)->name(), expected.imports[i]);
    // Types nested inside a message would escape the counts above, which see only the top level,
    // so there must be none.
    for (int i = 0; i < file->message_type_count(); ++i) {
      const Descriptor& message = *file->message_type(i);
      EXPECT_EQ(message.nested_type_count(), 0) << message.name();
      EXPECT_EQ(message.enum_type_count(), 0) << message.name();
      EXPECT_EQ(message.extension_range_count(), 0) << message.name();
      EXPECT_EQ(message.oneof_decl_count(), 0) << message.name();
      EXPECT_EQ(message.options().ByteSizeLong(), 0u) << message.name();
    }
    messages += file->message_type_count();
    enums += file->enum_type_count();
  }
  // Sums over the generated files, to be held against the same totals as the table at the start.
  EXPECT_EQ(messages, 181);
  EXPECT_EQ(enums, 63);
}

}  // namespace
