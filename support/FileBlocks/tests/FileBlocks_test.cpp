/*
 * Checks the block cipher and its frame against the openssl command-line tool and against damaged
 * input. The size table drives one test through encryption, framing, unframing and decryption,
 * comparing both directions with the tool under the same key and IV. The remaining tests cover
 * refused keys and IVs, broken ciphertext, malformed frames and hex parsing. The openssl program
 * has to be on the path.
 */
#include "FileBlocks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kKeyHex = "00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210";
const std::string kIVHex = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// Dereferenced unchecked, which holds because the constant has exactly 64 hex digits.
std::string Key() { return *fileblocks::ParseHexBytes(kKeyHex, fileblocks::kKeySize); }
std::string IV() { return *fileblocks::ParseHexBytes(kIVHex, fileblocks::kIVSize); }

// Bytes run 7, 138, 13 and so on; 131 is odd, so all 256 values occur before the pattern repeats,
// and shifted or swapped data shows up.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
  return bytes;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the openssl tool makes of the bytes (decrypt: "-d").
std::string OpensslEnc(const std::string& bytes, const std::string& extra = "") {
  // The process id keeps test processes running at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("palvo-fileblocks-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    // The enclosing block closes the stream, so the whole input is on disk before the tool starts.
    std::ofstream out(dir / "in", std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string command = "openssl enc -aes-256-cbc " + extra + " -K " + kKeyHex + " -iv " + kIVHex +
                              " -in " + (dir / "in").string() + " -out " + (dir / "out").string() +
                              " 2>/dev/null";
  const int status = std::system(command.c_str());
  // The failure text is 14 bytes long, which is no multiple of 16 and so can never equal a
  // ciphertext.
  std::string result = status == 0 ? ReadAll(dir / "out") : std::string("openssl failed");
  fs::remove_all(dir);
  return result;
}

struct SizeCase {
  std::size_t plain;
  std::size_t cipher;
};

class CipherSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CipherSizes, MatchesTheOpensslToolAndRoundTripsThroughItsFrame) {
  const SizeCase c = GetParam();
  fileblocks::CFileCipher cipher;
  // The temporary strings live until the call returns, and Prepare copies their bytes.
  ASSERT_TRUE(cipher.Prepare(Key().data(), 32, IV().data(), 16));
  const std::string plain = Pattern(c.plain);
  std::string ciphertext;
  ASSERT_TRUE(cipher.Encrypt(plain.data(), plain.size(), ciphertext));
  EXPECT_EQ(ciphertext.size(), c.cipher);
  EXPECT_EQ(fileblocks::CipherTextSize(c.plain), c.cipher);
  EXPECT_TRUE(ciphertext == OpensslEnc(plain)) << "differs from openssl enc";

  // Blocks are independent: the same plaintext again gives the same bytes.
  std::string again;
  ASSERT_TRUE(cipher.Encrypt(plain.data(), plain.size(), again));
  EXPECT_TRUE(again == ciphertext);

  std::string frame;
  ASSERT_TRUE(fileblocks::EncryptToFrame(cipher, plain.data(), plain.size(), frame));
  ASSERT_EQ(frame.size(), c.cipher + 8);
  // The length 4 is given because the literal contains NUL bytes. The size follows lowest byte
  // first: 1048592 is 0x100010, stored as 10 00 10 00.
  EXPECT_EQ(frame.substr(0, 8), std::string("\x03\x01\x00\x00", 4) + std::string(1, char(c.cipher & 0xff)) +
                                    std::string(1, char((c.cipher >> 8) & 0xff)) +
                                    std::string(1, char((c.cipher >> 16) & 0xff)) + std::string(1, '\0'));
  const auto body = fileblocks::ReadFrame(frame);
  ASSERT_TRUE(body.has_value());
  std::string back;
  ASSERT_TRUE(cipher.Decrypt(body->data(), body->size(), back));
  EXPECT_TRUE(back == plain);
  EXPECT_TRUE(OpensslEnc(std::string(*body), "-d") == plain);

  // The whole frame, header included, is no ciphertext.
  EXPECT_FALSE(cipher.Decrypt(frame.data(), frame.size(), back));
  // back held the plaintext from the earlier success, so this shows that a failed call clears old
  // output. The frame is 8 bytes longer than whole blocks, which alone makes it undecryptable.
  EXPECT_TRUE(back.empty());
}

// Padding always adds at least one byte, so 16 plain bytes grow to 32, while 65507 round up to
// 4095 blocks, or 65520.
INSTANTIATE_TEST_SUITE_P(Table, CipherSizes,
                         ::testing::Values(SizeCase{0, 16}, SizeCase{1, 16}, SizeCase{16, 32},
                                           SizeCase{65507, 65520}, SizeCase{1048576, 1048592}),
                         [](const auto& info) { return "Plain" + std::to_string(info.param.plain); });

TEST(FileCipher, RefusesOtherKeyAndIVLengthsAndASecondPrepare) {
  // Two keys in a row give 64 real bytes, so the longest length tried stays inside the buffer.
  const std::string key = Key() + Key();
  for (std::size_t length : {0u, 4u, 8u, 16u, 24u, 31u, 33u, 64u}) {
    fileblocks::CFileCipher cipher;
    EXPECT_FALSE(cipher.Prepare(key.data(), length, IV().data(), 16)) << length;
    // Starts non-empty to show that a refused encrypt still clears the output.
    std::string out = "x";
    EXPECT_FALSE(cipher.Encrypt("abc", 3, out)) << length;
    EXPECT_TRUE(out.empty());
  }
  fileblocks::CFileCipher cipher;
  EXPECT_FALSE(cipher.Prepare(Key().data(), 32, IV().data(), 8));
  // Works on the same object because the refused IV above left no context behind.
  ASSERT_TRUE(cipher.Prepare(Key().data(), 32, IV().data(), 16));
  EXPECT_FALSE(cipher.Prepare(Key().data(), 32, IV().data(), 16));
  cipher.Destroy();
  std::string out;
  EXPECT_FALSE(cipher.Encrypt("abc", 3, out));
}

TEST(FileCipher, BadPaddingOrLengthFailsToDecrypt) {
  fileblocks::CFileCipher cipher;
  ASSERT_TRUE(cipher.Prepare(Key().data(), 32, IV().data(), 16));
  std::string ciphertext, out;
  ASSERT_TRUE(cipher.Encrypt("hello", 5, ciphertext));
  std::string broken = ciphertext;
  // "hello" fills a single block with 11 bytes of padding, so changing one ciphertext byte garbles
  // the whole block, padding included.
  broken.back() = static_cast<char>(broken.back() ^ 0x55);
  EXPECT_FALSE(cipher.Decrypt(broken.data(), broken.size(), out));
  // 15 bytes are not a whole block.
  EXPECT_FALSE(cipher.Decrypt(ciphertext.data(), ciphertext.size() - 1, out));
  // The object stays usable after a failed block.
  ASSERT_TRUE(cipher.Decrypt(ciphertext.data(), ciphertext.size(), out));
  EXPECT_EQ(out, "hello");
}

TEST(FileFrame, ReaderRefusesWrongTypeFlagOrLength) {
  const std::string good = fileblocks::WriteFrame(std::string(32, 'c'));
  ASSERT_TRUE(fileblocks::ReadFrame(good).has_value());
  struct Bad {
    const char* name;
    std::string bytes;
  };
  // Changes one byte in a copy of the good frame. Offset 4 is the lowest length byte, 32 in the
  // original, so 48 and 16 pass the header check and fail against the real size, while 33 fails in
  // the header itself.
  auto with = [&](std::size_t at, char value) {
    std::string b = good;
    b[at] = value;
    return b;
  };
  const Bad cases[] = {
      {"type", with(0, 2)},
      {"flag", with(1, 0)},
      {"length over the bytes", with(4, 48)},
      {"length under the bytes", with(4, 16)},
      {"length not a multiple of 16", with(4, 33)},
      {"zero length", fileblocks::WriteFrame("")},
      {"short header", good.substr(0, 7)},
      {"cut body", good.substr(0, good.size() - 1)},
      {"extra byte", good + "x"},
  };
  for (const Bad& bad : cases) EXPECT_FALSE(fileblocks::ReadFrame(bad.bytes).has_value()) << bad.name;
}

TEST(FileKeyText, HexOfExactlyTheSize) {
  // The expected string needs its length spelled out, since its first byte is NUL.
  EXPECT_EQ(fileblocks::ParseHexBytes("00ff7A", 3), std::string("\x00\xff\x7a", 3));
  EXPECT_FALSE(fileblocks::ParseHexBytes("00ff7", 3));
  EXPECT_FALSE(fileblocks::ParseHexBytes("00ff7a00", 3));
  EXPECT_FALSE(fileblocks::ParseHexBytes("00fg7a", 3));
  EXPECT_FALSE(fileblocks::ParseHexBytes("", 16));
}

}  // namespace
