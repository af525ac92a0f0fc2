// The SQLite wrapper on a real database file.
#include "base/storage/sqlite_wrapper.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/scratch_test.h"

using namespace qor_base;

namespace {

class SQLiteTest : public qor_test::ScratchTest {
 protected:
  void SetUp() override {
    // Must come first, as Path needs the scratch folder.
    ScratchTest::SetUp();
    db_.open(Path("t.db").c_str());
    // An integer primary key is SQLite's own row id, so rows inserted without an id get 1, 2 and
    // so on.
    db_.execDML("create table t (id integer primary key, name text, price real, data blob)");
  }
  CppSQLite3DB db_;
};

// The message the exception carries for a call.
template <typename F>
std::string Thrown(F f) {
  // Returns the text as a string copy, since the exception is gone after the handler. A call that
  // does not throw gives a marker, so the comparison fails with a readable message.
  try {
    f();
  } catch (const CppSQLite3Exception& e) {
    return e.errorMessage();
  }
  return "(nothing thrown)";
}

}  // namespace

TEST(SQLiteExceptionTest, CodeNamesAndMessageForm) {
  // Covers both ends of the known ranges and codes outside them, 26 and -1, which must get a name
  // and not a null pointer.
  struct Case {
    int code;
    const char* name;
  } cases[] = {{0, "SQLITE_OK"},      {1, "SQLITE_ERROR"}, {14, "SQLITE_CANTOPEN"}, {25, "SQLITE_RANGE"},
               {26, "UNKNOWN_ERROR"}, {100, "SQLITE_ROW"}, {101, "SQLITE_DONE"},    {1000, "CPPSQLITE_ERROR"},
               {-1, "UNKNOWN_ERROR"}};
  for (const Case& c : cases) EXPECT_STREQ(c.name, CppSQLite3Exception::errorCodeAsString(c.code)) << c.code;

  // Passing false tells the exception not to free the message, which is a string literal here. The
  // text is the code's name, the number in brackets and the message; a null message leaves the end
  // empty.
  CppSQLite3Exception e(1, const_cast<char*>("no such table: t"), false);
  EXPECT_STREQ("SQLITE_ERROR[1]: no such table: t", e.errorMessage());
  CppSQLite3Exception copy(e);
  EXPECT_EQ(1, copy.errorCode());
  EXPECT_STREQ(e.errorMessage(), copy.errorMessage());
  CppSQLite3Exception none(1000, nullptr, false);
  EXPECT_STREQ("CPPSQLITE_ERROR[1000]: ", none.errorMessage());
}

TEST_F(SQLiteTest, ChangesRowIdsAndScalars) {
  EXPECT_TRUE(db_.IsAutoCommitOn());
  EXPECT_EQ(1, db_.execDML("insert into t (name, price) values ('a', 1.5)"));
  EXPECT_EQ(1, db_.lastRowId());
  EXPECT_EQ(1, db_.execDML("insert into t (name, price) values ('b', 2.5)"));
  EXPECT_EQ(2, db_.execDML("update t set price = price + 1"));
  EXPECT_EQ(2, db_.execScalar("select count(*) from t"));
  // A null value gives the caller's default, but a query without any row throws, as the next check
  // shows.
  EXPECT_EQ(-7, db_.execScalar("select null", -7));
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid scalar query",
            Thrown([&] { db_.execScalar("select id from t where id = 99"); }));
  EXPECT_EQ("SQLITE_ERROR[1]: no such table: missing", Thrown([&] { db_.execDML("delete from missing"); }));
  EXPECT_EQ("SQLITE_ERROR[1]: no such table: missing", Thrown([&] { db_.execQuery("select * from missing"); }));
  // An explicit transaction turns automatic commit off until the commit.
  db_.execDML("begin");
  EXPECT_FALSE(db_.IsAutoCommitOn());
  db_.execDML("commit");

  // The rows are in the file: a second connection sees them.
  CppSQLite3DB other;
  // Counting through another connection shows that the commit reached the file and not just this
  // connection.
  other.open(Path("t.db").c_str());
  EXPECT_EQ(2, other.execScalar("select count(*) from t"));
}

TEST_F(SQLiteTest, QueryCursorFieldsAndNulls) {
  db_.execDML("insert into t (name, price, data) values ('a', 1.5, x'00ff')");
  // Columns that are not named, price and data, become null as well, which the checks on the
  // second row use.
  db_.execDML("insert into t (name) values (null)");
  CppSQLite3Query q = db_.execQuery("select id, name, price, data from t order by id");
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(4, q.numFields());
  EXPECT_EQ(1, q.fieldIndex("name"));
  EXPECT_STREQ("price", q.fieldName(2));
  EXPECT_STRCASEEQ("text", q.fieldDeclType(1));
  EXPECT_STREQ("a", q.fieldValue("name"));
  EXPECT_DOUBLE_EQ(1.5, q.getFloatField("price"));
  EXPECT_EQ(1, q.getInt64Field(0));
  int len = 0;
  // The length comes back separately because the first byte of the blob is 0, so it cannot be
  // treated as C text.
  const unsigned char* blob = q.getBlobField("data", len);
  ASSERT_EQ(2, len);
  EXPECT_EQ(0xff, blob[1]);
  q.nextRow();
  ASSERT_FALSE(q.eof());
  // 5 is SQLite's type code for null.
  EXPECT_EQ(5, q.fieldDataType(1));
  EXPECT_TRUE(q.fieldIsNull("name"));
  // The getters with a default return it for a null field: "none", -1 and 9.5 here.
  EXPECT_STREQ("none", q.getStringField("name", "none"));
  EXPECT_EQ(-1, q.getIntField("price", -1));
  EXPECT_DOUBLE_EQ(9.5, q.getFloatField(2, 9.5));
  q.nextRow();
  EXPECT_TRUE(q.eof());

  // Four fields allow the indexes 0 to 3. Names must match in case, so "NAME" is not found.
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field index requested", Thrown([&] { q.fieldValue(4); }));
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field index requested", Thrown([&] { q.fieldName(-1); }));
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field name requested", Thrown([&] { q.fieldIndex("NAME"); }));
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field name requested", Thrown([&] { q.fieldIndex(nullptr); }));
}

TEST_F(SQLiteTest, CopiedQueryLeavesSourceWithoutStatement) {
  db_.execDML("insert into t (name) values ('a')");
  CppSQLite3Query source = db_.execQuery("select name from t");
  // Copying hands the prepared statement over and does not duplicate it, so just one object
  // finalizes it. The source throws on use afterwards, and assignment behaves the same way.
  CppSQLite3Query target(source);
  EXPECT_STREQ("a", target.fieldValue(0));
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer", Thrown([&] { source.eof(); }));
  CppSQLite3Query assigned;
  assigned = target;
  EXPECT_FALSE(assigned.eof());
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer", Thrown([&] { target.numFields(); }));
}

TEST_F(SQLiteTest, StatementsBindByIndexAndName) {
  CppSQLite3Statement insert =
      db_.compileStatement("insert into t (id, name, price, data) values (:id, :name, :price, :data)");
  const unsigned char bytes[] = {0, 1, 39};
  for (int i = 1; i <= 3; ++i) {
    // Ids of 1 << 33 = 8589934592 and up do not fit in 32 bits, so binding or reading them as int
    // would show.
    insert.bind(":id", static_cast<int64_t>(i) << 33);
    // Bound text goes in as it is, so the quote needs no doubling.
    insert.bind(2, i == 2 ? "二" : "x'y");
    if (i == 3) insert.bindNull(":price");
    else insert.bind(":price", i * 0.5);
    insert.bind(4, bytes, 3);
    EXPECT_EQ(1, insert.execDML());
    // SQLite refuses new values for a statement that has run and was not reset, so the next round
    // depends on this.
    insert.reset();
  }
  // Parameters count from 1, while fields count from 0.
  EXPECT_EQ(4, insert.bindParameterIndex(":data"));
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Parameter ':nope' is not valid for this statement",
            Thrown([&] { insert.bind(":nope", 1); }));
  EXPECT_EQ("SQLITE_RANGE[25]: Error binding int param", Thrown([&] { insert.bind(9, 1); }));

  CppSQLite3Statement select = db_.compileStatement("select id, name, price from t where id >= ? order by id");
  // Selects the rows made with i = 2 and i = 3. The second of them has the null price.
  select.bind(1, static_cast<int64_t>(2) << 33);
  CppSQLite3Query q = select.execQuery();
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(static_cast<int64_t>(2) << 33, q.getInt64Field(0));
  EXPECT_STREQ("二", q.getStringField(1));
  q.nextRow();
  EXPECT_TRUE(q.fieldIsNull(2));
  q.nextRow();
  EXPECT_TRUE(q.eof());
  // The statement's query does not own it: the statement runs again after a reset.
  q.finalize();
  select.reset();
  select.bind(1, 0);
  EXPECT_FALSE(select.execQuery().eof());

  // Id 1 is still free, as the earlier ids start at 1 << 33, so the first insert works and only
  // the second breaks the key. The other parameters keep their values, because a reset does not
  // clear bindings.
  EXPECT_EQ("SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.id", [&] {
    insert.bind(1, 1);
    insert.execDML();
    insert.reset();
    insert.bind(1, 1);
    return Thrown([&] { insert.execDML(); });
  }());
  select.finalize();
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer", Thrown([&] { select.execQuery(); }));
}

TEST_F(SQLiteTest, TablesGiveRandomRowAccess) {
  db_.execDML("insert into t (name, price) values ('a', 1.25)");
  db_.execDML("insert into t (name) values ('b')");
  CppSQLite3Table table = db_.getTable("select name, price from t order by id");
  EXPECT_EQ(2, table.numRows());
  EXPECT_EQ(2, table.numFields());
  EXPECT_STREQ("price", table.fieldName(1));
  // A new table stands on row 0, and the field getters read the current row until setRow changes
  // it.
  EXPECT_STREQ("a", table.fieldValue("name"));
  EXPECT_DOUBLE_EQ(1.25, table.getFloatField(1));
  table.setRow(1);
  EXPECT_STREQ("b", table.getStringField(0));
  EXPECT_TRUE(table.fieldIsNull("price"));
  EXPECT_EQ(7, table.getIntField("price", 7));
  // Two rows allow the indexes 0 and 1 only.
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid row index requested", Thrown([&] { table.setRow(2); }));
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field name requested", Thrown([&] { table.fieldValue("Name"); }));
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field index requested", Thrown([&] { table.fieldValue(2); }));

  // As with queries, a copy takes the results over and leaves the source empty.
  CppSQLite3Table moved(table);
  EXPECT_EQ(2, moved.numRows());
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Null Results pointer", Thrown([&] { table.numRows(); }));
  EXPECT_EQ("SQLITE_ERROR[1]: no such table: nope", Thrown([&] { db_.getTable("select * from nope"); }));
}

TEST_F(SQLiteTest, TableExistsTakesTheNameAsAParameter) {
  // A name with a quote would break a query that pasted it between quotes. The last check passes
  // text that would make such a query true for every table.
  db_.execDML("create table \"it's\" (x)");
  EXPECT_TRUE(db_.tableExists("t"));
  EXPECT_TRUE(db_.tableExists("it's"));
  EXPECT_FALSE(db_.tableExists("T2"));
  EXPECT_FALSE(db_.tableExists("t' or '1'='1"));
}

TEST_F(SQLiteTest, ClosedAndUnopenableDatabases) {
  CppSQLite3DB closed;
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Database not open", Thrown([&] { closed.execDML("select 1"); }));
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Database not open", Thrown([&] { closed.execQuery("select 1"); }));
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Database not open", Thrown([&] { closed.compileStatement("select 1"); }));
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Database not open", Thrown([&] { closed.tableExists("t"); }));
  // These three calls do nothing on a closed database, unlike the ones above, which throw.
  closed.interrupt();
  closed.close();
  closed.setBusyTimeout(10);

  CppSQLite3DB bad;
  // Only the start of the message is compared, as the rest is SQLite's own wording.
  std::string message = Thrown([&] { bad.open(Path("no/such/folder/x.db").c_str()); });
  EXPECT_EQ(0u, message.find("SQLITE_CANTOPEN[14]: ")) << message;
  // A failed open leaves the object closed, so later calls report that and do not reach a
  // half-opened connection.
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Database not open", Thrown([&] { bad.execDML("select 1"); }));

  EXPECT_EQ("SQLITE_ERROR[1]: near \"selec\": syntax error", Thrown([&] { db_.compileStatement("selec 1"); }));
  db_.close();
  EXPECT_EQ("CPPSQLITE_ERROR[1000]: Database not open", Thrown([&] { db_.lastRowId(); }));
}

TEST(SQLiteVersionTest, HeaderAndLibraryVersions) {
  EXPECT_STREQ("3.7.13", CppSQLite3DB::SQLiteVersion());
  EXPECT_STREQ("3.7.13", CppSQLite3DB::SQLiteHeaderVersion());
  // The linked library may be newer than the header, so just its first digit and a lower bound are
  // checked. SQLite writes 3.7.13 as 3 * 1000000 + 7 * 1000 + 13 = 3007013.
  EXPECT_EQ('3', CppSQLite3DB::SQLiteLibraryVersion()[0]);
  EXPECT_GE(CppSQLite3DB::SQLiteLibraryVersionNumber(), 3007013);
}

TEST(SQLiteBufferTest, FormatQuotesWithSQLitePrintf) {
  CppSQLite3Buffer buffer;
  // %Q adds the quotes and doubles those inside, and turns a null pointer into the bare word NULL.
  // The cast gives the null the pointer type that a variable argument list needs.
  EXPECT_STREQ("insert into t values('it''s', NULL)",
               buffer.format("insert into t values(%Q, %Q)", "it's", static_cast<const char*>(nullptr)));
  CppSQLite3Buffer copy;
  // The copy has its own text, so clearing the source, which then converts to null, leaves it
  // whole.
  copy = buffer;
  buffer.clear();
  EXPECT_EQ(nullptr, static_cast<const char*>(buffer));
  EXPECT_STREQ("insert into t values('it''s', NULL)", static_cast<const char*>(copy));
}
