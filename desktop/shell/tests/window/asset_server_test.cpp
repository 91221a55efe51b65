/*
 * Tests for the console asset server. An AssetTable holds Brotli-compressed rows plus script
 * hashes, find_file maps request paths onto rows with fallbacks, and AssetServer::serve
 * decompresses a row and adds its content type. A content security policy is attached to HTML
 * responses only, with the table's hashes added by with_script_hashes to the script-src directive.
 * The SmallTable fixture compresses its sources in SetUp, and each test builds servers from
 * table().
 */
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "main/app_config.hpp"
#include "main/asset_server.hpp"

namespace nerio::assets {
namespace {

std::string brotli(std::string_view data) {
  // The buffer is sized by BrotliEncoderMaxCompressedSize plus 16 spare bytes and shrunk
  // afterwards to the size actually written; EXPECT_TRUE is used because ASSERT cannot appear in a
  // function that returns a value.
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A small console build: rows sorted by path, as the generator writes them.
class SmallTable : public ::testing::Test {
 protected:
  struct Source {
    std::string path;
    std::string content;
  };
  // The font content is built with an explicit length of 6 so that the NUL byte stays part of the
  // data.
  std::vector<Source> sources{
      {"/about.html", "<p>about</p>"},
      {"/docs/index.html", "<p>docs</p>"},
      {"/index.html", "<!doctype html><p>entry</p>"},
      {"/main-ABC.js", "console.log('main');"},
      {"/media/font-X.woff2", std::string("wOF2\0\x01", 6)},
  };
  std::vector<std::string> packed;
  std::vector<EmbeddedFile> rows;
  std::vector<std::string_view> hashes{"'sha256-AAA='", "'sha256-BBB='"};

  // Each row keeps the uncompressed size, which serve checks against the decompressed data, as the
  // failure test below shows.
  void SetUp() override {
    for (const auto& source : sources) packed.push_back(brotli(source.content));
    for (std::size_t i = 0; i < sources.size(); ++i)
      rows.push_back({sources[i].path, packed[i], sources[i].content.size()});
  }
  AssetTable table() const { return {rows, hashes}; }
};

TEST_F(SmallTable, LooksPathsUpAsGivenThenWithHtmlThenWithIndexElseServesTheEntryPage) {
  // "/about" misses as given and hits with ".html"; "/docs" is found through its index page;
  // "/main-ABC", unknown routes and the empty path match nothing and fall back to the entry page.
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"/main-ABC.js", "/main-ABC.js"},
      {"/about.html", "/about.html"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/", "/index.html"},
      {"/clusters", "/index.html"},
      {"/clusters/abc/topics", "/index.html"},
      {"/main-ABC", "/index.html"},
      {"", "/index.html"},
  };
  const auto t = table();
  for (const auto& [path, expected] : cases) {
    const auto* file = find_file(t, path);
    // ASSERT ends the test at the first missing file, so a null file is never dereferenced.
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(file->path, expected) << path;
  }
}

TEST_F(SmallTable, ServesDecompressedBytesWithTheirTypeAndThePolicyOnHtmlOnly) {
  const AssetServer server(table(), "default-src 'self'; script-src 'self'");

  const auto script = server.serve("/main-ABC.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, "console.log('main');");
  EXPECT_EQ(script->content_type, "text/javascript");
  // Responses that are not HTML carry no policy at all.
  EXPECT_FALSE(script->content_security_policy);

  const auto font = server.serve("/media/font-X.woff2");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->body, sources[4].content);  // binary content with a NUL survives
  EXPECT_EQ(font->content_type, "font/woff2");

  const auto page = server.serve("/clusters");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, "<!doctype html><p>entry</p>");
  EXPECT_EQ(page->content_type, "text/html");
  // The fallback entry page gets the policy with both table hashes appended to script-src, each
  // after a single space.
  EXPECT_EQ(page->content_security_policy, "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='");
}

TEST_F(SmallTable, ARowThatDoesNotDecompressFailsOnlyItsOwnRequest) {
  // Data that is not Brotli makes serve fail for this path only, because decompression happens per
  // request.
  rows[3].brotli = "not brotli at all";
  const AssetServer server(table(), "script-src 'self'");
  EXPECT_FALSE(server.serve("/main-ABC.js"));
  EXPECT_TRUE(server.serve("/"));

  rows[3].brotli = packed[3];
  // The data is valid again but the recorded size is one too large; serve rejects the mismatch,
  // and a new server is built from the changed rows.
  rows[3].size += 1;  // recorded size disagrees with the data
  EXPECT_FALSE(AssetServer(table(), "").serve("/main-ABC.js"));
}

TEST(AssetTableWithoutEntryPage, AnswersNothingForUnknownPaths) {
  // An empty table has no entry page, so both the fallback lookup and serve give nothing.
  const AssetTable empty{};
  EXPECT_EQ(find_file(empty, "/"), nullptr);
  EXPECT_FALSE(AssetServer(empty, "").serve("/clusters"));
}

TEST(ContentType, ByExtension) {
  // The type follows the extension of the last path segment, which is why "/dir.js/file" gets the
  // octet-stream default.
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"/index.html", "text/html"},
      {"/styles-UTM3HD4R.css", "text/css"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/main-TLYH5DSC.js", "text/javascript"},
      {"/chunk-DE9Yb-Az.js", "text/javascript"},
      {"/media/archivo-latin-wght-normal-FAU44YVK.woff2", "font/woff2"},
      {"/3rdpartylicenses.txt", "text/plain"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type(path), type) << path;
}

TEST(ContentSecurityPolicy, TheShippedPolicyGetsTheHashesAtTheEndOfScriptSrc) {
  const std::string_view policy = shell::kAppConfig.content_security_policy;
  // Any change to the length of the shipped policy makes this test fail.
  EXPECT_EQ(policy.size(), 158u);
  const std::vector<std::string_view> hashes{"'sha256-Aa+/0='", "'sha256-Zz9='"};
  EXPECT_EQ(with_script_hashes(policy, hashes),
            "default-src 'self'; connect-src 'self' http: https: ws: wss:; img-src 'self' data:; "
            "style-src 'self' 'unsafe-inline'; font-src 'self' data:; script-src 'self' 'sha256-Aa+/0=' 'sha256-Zz9='");
  // An empty hash list leaves the policy unchanged.
  EXPECT_EQ(with_script_hashes(policy, {}), policy);
}

TEST(ContentSecurityPolicy, OnlyTheScriptSrcDirectiveIsExtendedWhereverItStands) {
  const std::vector<std::string_view> hashes{"'sha256-X='"};
  // The hashes go right after the directive's last source, before the space that precedes the
  // semicolon; a directive named script-src-elem does not count as script-src.
  EXPECT_EQ(with_script_hashes("script-src 'self' ; img-src 'self'", hashes),
            "script-src 'self' 'sha256-X=' ; img-src 'self'");
  EXPECT_EQ(with_script_hashes("default-src 'self'; script-src-elem 'self'", hashes),
            "default-src 'self'; script-src-elem 'self'");
}

}  // namespace
}  // namespace nerio::assets
