// The block decoder that leaves bytes from before the block as references
// gives, once they are resolved, exactly what zlib's inflate gives with the
// history as its dictionary, and fails where zlib fails: on streams zlib's
// deflate makes, on hand-made ones at the edges of the format, and on
// damaged ones.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "block_inflate.h"
#include "mszip.h"
#include "x_errors.h"
#include "xwriter.h"

namespace vok::d3dx::test {
namespace {

using Bytes = std::vector<uint8_t>;

// zlib's inflate of one raw stream with `history` as its dictionary; true
// when it ends having filled exactly outSize bytes.
bool ZlibInflate(const Bytes& stream, const Bytes& history, size_t outSize, Bytes* out) {
  z_stream zs{};
  inflateInit2(&zs, -MAX_WBITS);
  if (!history.empty()) inflateSetDictionary(&zs, history.data(), static_cast<uInt>(history.size()));
  out->assign(outSize, 0);
  zs.next_in = const_cast<Bytef*>(stream.data());
  zs.avail_in = static_cast<uInt>(stream.size());
  zs.next_out = out->data();
  zs.avail_out = static_cast<uInt>(outSize);
  const bool ok = inflate(&zs, Z_FINISH) == Z_STREAM_END && zs.avail_out == 0;
  inflateEnd(&zs);
  return ok;
}

// The decoder without the history, then finished with it.
bool BlockInflate(BlockDecoder* decoder, const Bytes& stream, const Bytes& history, size_t outSize, Bytes* out) {
  std::vector<uint16_t> symbols(outSize + BlockDecoder::kSlack);
  // A copy of the input without slack around it, so that reading past it is seen.
  const std::unique_ptr<uint8_t[]> in(new uint8_t[stream.size() + 1]);
  std::copy(stream.begin(), stream.end(), in.get());
  if (!decoder->Decode(in.get(), stream.size(), symbols.data(), outSize)) return false;
  if (decoder->Reach() > history.size()) return false;
  out->assign(outSize, 0);
  BlockDecoder::Finish(symbols.data(), outSize, history.data() + history.size(), history.size(), out->data());
  return true;
}

void ExpectSameAsZlib(BlockDecoder* decoder, const Bytes& stream, const Bytes& history, size_t outSize,
                      const std::string& what) {
  Bytes expected, got;
  const bool zlibOk = ZlibInflate(stream, history, outSize, &expected);
  const bool ok = BlockInflate(decoder, stream, history, outSize, &got);
  ASSERT_EQ(ok, zlibOk) << what;
  if (ok) {
    ASSERT_EQ(got, expected) << what;
  }
}

Bytes Deflate(const Bytes& data, const Bytes& history, int level, int strategy) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, strategy);
  if (!history.empty()) deflateSetDictionary(&zs, history.data(), static_cast<uInt>(history.size()));
  Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())) + 64);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(out.size() - zs.avail_out);
  deflateEnd(&zs);
  return out;
}

// Text of the kind .x files hold, random bytes, or long runs: each makes
// zlib choose different blocks (dynamic, stored, short distances).
Bytes Sample(int kind, size_t n, std::mt19937* rng) {
  Bytes b(n);
  std::uniform_int_distribution<int> byte(0, 255), digit(0, 9), run(1, 300);
  size_t i = 0;
  while (i < n) {
    if (kind == 0) {
      const std::string s = std::to_string(digit(*rng)) + "." + std::to_string(byte(*rng)) + ";" +
                            (digit(*rng) < 3 ? ",\n" : " ");
      for (char c : s)
        if (i < n) b[i++] = static_cast<uint8_t>(c);
    } else if (kind == 1) {
      b[i++] = static_cast<uint8_t>(byte(*rng));
    } else {
      const uint8_t v = static_cast<uint8_t>(digit(*rng));
      for (int k = run(*rng); k > 0 && i < n; --k) b[i++] = v;
    }
  }
  return b;
}

TEST(BlockInflate, StreamsOfZlibsDeflateMatchZlibsInflate) {
  BlockDecoder decoder;
  std::mt19937 rng(7);
  struct Mode {
    int level, strategy;
  };
  const Mode modes[] = {{Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY}, {1, Z_FIXED}, {9, Z_DEFAULT_STRATEGY},
                        {0, Z_DEFAULT_STRATEGY}, {6, Z_HUFFMAN_ONLY}, {6, Z_RLE}};
  for (const Mode& m : modes) {
    for (int kind = 0; kind < 3; ++kind) {
      for (size_t historySize : {size_t(0), size_t(100), size_t(32768)}) {
        for (size_t size : {size_t(1), size_t(300), size_t(32768)}) {
          // The block repeats much of its history, so that copies reach
          // back across its start, and itself.
          const Bytes all = Sample(kind, historySize + size, &rng);
          const Bytes history(all.begin(), all.begin() + static_cast<ptrdiff_t>(historySize));
          Bytes data(all.begin() + static_cast<ptrdiff_t>(historySize), all.end());
          if (historySize >= size) std::copy(history.end() - static_cast<ptrdiff_t>(size), history.end(), data.begin());
          const Bytes stream = Deflate(data, history, m.level, m.strategy);
          const std::string what = "level " + std::to_string(m.level) + " strategy " + std::to_string(m.strategy) +
                                   " kind " + std::to_string(kind) + " history " + std::to_string(historySize) +
                                   " size " + std::to_string(size);
          Bytes got;
          ASSERT_TRUE(BlockInflate(&decoder, stream, history, size, &got)) << what;
          ASSERT_EQ(got, data) << what;
          // One byte more or less than the stream makes fails, as in zlib.
          ExpectSameAsZlib(&decoder, stream, history, size + 1, what + " +1");
          ExpectSameAsZlib(&decoder, stream, history, size - 1, what + " -1");
        }
      }
    }
  }
}

// Writes deflate streams by hand: fixed-code blocks of chosen literals and
// copies, stored blocks, and raw bits for what no encoder writes.
class BitWriter {
 public:
  BitWriter& Bits(uint64_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) Bit(static_cast<unsigned>((value >> i) & 1));
    return *this;
  }
  // A Huffman code, most significant bit first.
  BitWriter& Code(uint32_t code, unsigned n) {
    for (unsigned i = n; i-- > 0;) Bit((code >> i) & 1);
    return *this;
  }
  BitWriter& FixedBlock(bool last) { return Bits(last, 1).Bits(1, 2); }
  BitWriter& Symbol(unsigned s) {
    if (s < 144) return Code(0x30 + s, 8);
    if (s < 256) return Code(0x190 + s - 144, 9);
    if (s < 280) return Code(s - 256, 7);
    return Code(0xC0 + s - 280, 8);
  }
  BitWriter& Literal(uint8_t b) { return Symbol(b); }
  BitWriter& End() { return Symbol(256); }
  BitWriter& Copy(unsigned length, unsigned distance) {
    static const unsigned lbase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const unsigned lextra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    unsigned l = 28;
    while (lbase[l] > length) --l;
    Symbol(257 + l).Bits(length - lbase[l], lextra[l]);
    unsigned d = 0;
    while (d + 1 < 30 && DistBase(d + 1) <= distance) ++d;
    return Code(d, 5).Bits(distance - DistBase(d), d < 4 ? 0 : d / 2 - 1);
  }
  BitWriter& Stored(bool last, const Bytes& bytes, uint16_t nlenXor = 0) {
    Bits(last, 1).Bits(0, 2);
    while (bit_) Bit(0);
    const uint16_t len = static_cast<uint16_t>(bytes.size()), nlen = static_cast<uint16_t>(~len ^ nlenXor);
    out_.push_back(static_cast<uint8_t>(len));
    out_.push_back(static_cast<uint8_t>(len >> 8));
    out_.push_back(static_cast<uint8_t>(nlen));
    out_.push_back(static_cast<uint8_t>(nlen >> 8));
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes Done() const { return out_; }

 private:
  static unsigned DistBase(unsigned d) {
    static const unsigned base[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    return base[d];
  }
  void Bit(unsigned b) {
    if (bit_ == 0) out_.push_back(0);
    out_.back() = static_cast<uint8_t>(out_.back() | (b << bit_));
    bit_ = (bit_ + 1) & 7;
  }
  Bytes out_;
  unsigned bit_ = 0;
};

TEST(BlockInflate, HandMadeStreamsAtTheEdgesMatchZlib) {
  BlockDecoder decoder;
  std::mt19937 rng(3);
  const Bytes full = Sample(1, 32768, &rng);
  const Bytes short1(full.begin() + 1, full.end());  // 32767 bytes: one too few for 32768 back
  const Bytes some(full.begin(), full.begin() + 40);
  struct Case {
    const char* name;
    Bytes stream;
    const Bytes* history;
    size_t outSize;
  };
  const Bytes none;
  const Case cases[] = {
      {"a copy of 258 from exactly 32768 back", BitWriter().FixedBlock(true).Copy(258, 32768).End().Done(), &full, 258},
      {"32768 back with a byte too little history", BitWriter().FixedBlock(true).Copy(258, 32768).End().Done(),
       &short1, 258},
      {"a copy that starts before the block and runs into it, then copies of that",
       BitWriter().FixedBlock(true).Literal('a').Literal('b').Copy(30, 12).Copy(258, 25).Copy(100, 1).End().Done(),
       &some, 390},
      {"32768 back from inside the block",
       BitWriter().FixedBlock(true).Literal('x').Copy(10, 5).Copy(20, 32768).End().Done(), &full, 31},
      {"no history at all", BitWriter().FixedBlock(true).Literal('q').Copy(5, 2).End().Done(), &none, 6},
      {"distance 1 at the start: the last byte of history", BitWriter().FixedBlock(true).Copy(258, 1).End().Done(),
       &some, 258},
      {"stored, fixed, stored empty, last",
       BitWriter().Stored(false, {1, 2, 3}).FixedBlock(false).Copy(7, 3).End().Stored(false, {}).FixedBlock(true)
           .Literal(9).End().Done(),
       &none, 11},
      {"a stored block with a bad length check", BitWriter().Stored(true, {1, 2, 3}, 0x0100).Done(), &none, 3},
      {"a stored block cut short", [] { Bytes b = BitWriter().Stored(true, Bytes(50, 7)).Done(); b.resize(30); return b; }(),
       &none, 50},
      {"block type 3", BitWriter().Bits(1, 1).Bits(3, 2).Bits(0, 16).Done(), &none, 1},
      {"length code 286 of the fixed code", BitWriter().FixedBlock(true).Literal(1).Symbol(286).Bits(0, 16).Done(),
       &some, 4},
      {"length code 287 of the fixed code", BitWriter().FixedBlock(true).Literal(1).Symbol(287).Bits(0, 16).Done(),
       &some, 4},
      {"distance code 30", BitWriter().FixedBlock(true).Symbol(257).Code(30, 5).Bits(0, 16).Done(), &full, 3},
      {"distance code 31", BitWriter().FixedBlock(true).Symbol(257).Code(31, 5).Bits(0, 16).Done(), &full, 3},
      {"no final block: the input ends", BitWriter().FixedBlock(false).Literal(1).End().Done(), &none, 1},
      {"more than the output holds", BitWriter().FixedBlock(true).Literal(1).Copy(258, 1).End().Done(), &none, 100},
      // Dynamic headers: 257 + HLIT codes, 1 + HDIST, 4 + HCLEN code length codes.
      {"too many length codes (HLIT 30)", BitWriter().Bits(1, 1).Bits(2, 2).Bits(30, 5).Bits(0, 5).Bits(15, 4)
                                              .Bits(0x12345, 19 * 3).Bits(0, 32).Done(), &none, 1},
      {"too many distance codes (HDIST 30)", BitWriter().Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(30, 5).Bits(15, 4)
                                                 .Bits(0x12345, 19 * 3).Bits(0, 32).Done(), &none, 1},
      {"code length codes all zero", BitWriter().Bits(1, 1).Bits(2, 2).Bits(0, 14).Bits(0, 12).Bits(0, 64).Done(),
       &none, 1},
      {"code length codes over-subscribed", BitWriter().Bits(1, 1).Bits(2, 2).Bits(0, 14).Bits(01111, 12)
                                                .Bits(0, 64).Done(), &none, 1},
      // Code length codes 16 and 17 of one bit each (a complete code): the
      // first length read is 16, a repeat with nothing before it.
      {"a repeat with nothing before it", BitWriter().Bits(1, 1).Bits(2, 2).Bits(0, 14).Bits(1, 3).Bits(1, 3)
                                              .Bits(0, 6).Bits(0, 64).Done(), &none, 1},
  };
  for (const Case& c : cases) ExpectSameAsZlib(&decoder, c.stream, *c.history, c.outSize, c.name);
  // The edge cases that must decode do (so the table is not all failures).
  Bytes got;
  EXPECT_TRUE(BlockInflate(&decoder, cases[0].stream, full, 258, &got));
  EXPECT_EQ(got, Bytes(full.begin(), full.begin() + 258));
  EXPECT_FALSE(BlockInflate(&decoder, cases[1].stream, short1, 258, &got));
  EXPECT_TRUE(BlockInflate(&decoder, cases[2].stream, some, 390, &got));
  EXPECT_TRUE(BlockInflate(&decoder, cases[6].stream, none, 11, &got));
  EXPECT_EQ(got, (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 9}));
}

// Damaged streams: bits flipped, bytes cut off or replaced, anywhere in
// dynamic, fixed and stored blocks. The decoder agrees with zlib on every
// one (and never reads past its input: the copies it reads are exact-size
// allocations, seen by the sanitizers).
TEST(BlockInflate, DamagedStreamsFailWhereZlibFails) {
  BlockDecoder decoder;
  std::mt19937 rng(11);
  const Bytes all = Sample(0, 32768 + 4000, &rng);
  const Bytes history(all.begin(), all.begin() + 32768);
  const Bytes data(all.begin() + 32768, all.end());
  const Bytes sources[] = {Deflate(data, history, 6, Z_DEFAULT_STRATEGY), Deflate(data, history, 1, Z_FIXED),
                           Deflate(Sample(1, 500, &rng), {}, 0, Z_DEFAULT_STRATEGY)};
  int agreedOk = 0;
  for (const Bytes& source : sources) {
    const size_t outSize = &source == &sources[2] ? 500 : data.size();
    for (int trial = 0; trial < 1500; ++trial) {
      Bytes s = source;
      std::uniform_int_distribution<size_t> at(0, s.size() - 1);
      switch (trial % 4) {
        case 0: s[at(rng)] ^= static_cast<uint8_t>(1u << (trial / 4 % 8)); break;
        case 1: s.resize(at(rng)); break;
        case 2: s[at(rng)] = static_cast<uint8_t>(rng()); s[at(rng)] = static_cast<uint8_t>(rng()); break;
        default: for (size_t i = at(rng), k = 0; k < 4 && i < s.size(); ++k, ++i) s[i] = static_cast<uint8_t>(rng()); break;
      }
      Bytes expected, got;
      const bool zlibOk = ZlibInflate(s, history, outSize, &expected);
      const bool ok = BlockInflate(&decoder, s, history, outSize, &got);
      ASSERT_EQ(ok, zlibOk) << "trial " << trial;
      if (ok) {
        ASSERT_EQ(got, expected) << "trial " << trial;
        ++agreedOk;
      }
    }
  }
  // Some damage leaves a valid stream (a flipped literal): those compare bytes.
  EXPECT_GT(agreedOk, 0);
}

}  // namespace
}  // namespace vok::d3dx::test

namespace vok::d3dx::test {
namespace {

// How a test starts a stream: 0 to 4 workers, or followed (-1).
void Begin(InflateStream* stream, int workers) {
  if (workers < 0) stream->StartAhead();
  else stream->Start(static_cast<unsigned>(workers));
}

// The whole payload inflated with 0 to 4 workers or by the inflating
// thread ahead of the reader: the same bytes, and the same failure when one
// block anywhere is damaged (the reader's thread helping in every case, as
// it does when it waits).
TEST(BlockInflate, ParallelInflationGivesTheSerialBytesAndFailures) {
  std::mt19937 rng(5);
  std::string source = "xof 0302txt 0032\n";
  const Bytes text = Sample(0, 600000, &rng), noise = Sample(1, 70000, &rng), runs = Sample(2, 100000, &rng);
  source.append(text.begin(), text.end());
  source.append(noise.begin(), noise.end());  // stored blocks in between
  source.append(runs.begin(), runs.end());
  source.append(text.begin(), text.begin() + 200000);  // long copies of what came long before
  for (size_t block : {size_t(32768), size_t(3000)}) {
    const std::string file = xw::MszipCompress(source, block);
    const auto* payload = reinterpret_cast<const uint8_t*>(file.data()) + 16;
    const size_t size = file.size() - 16;
    for (int workers = -1; workers <= 4; ++workers) {
      InflateStream stream;
      ASSERT_EQ(stream.Open(payload, size), S_OK);
      Begin(&stream, workers);
      ASSERT_EQ(stream.Finish(), S_OK) << workers;
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(stream.data()), stream.size()), source.substr(16))
          << "workers " << workers << " block " << block;
    }
    // The block type changed (to one that is invalid or does not fit) in
    // the first, a middle and the last block.
    std::vector<size_t> starts;
    for (size_t pos = 20; pos + 6 <= file.size();) {
      starts.push_back(pos + 6);
      pos += 4 + (static_cast<uint8_t>(file[pos + 2]) | (static_cast<uint8_t>(file[pos + 3]) << 8));
    }
    for (size_t at : {starts.front(), starts[starts.size() / 2], starts.back()}) {
      std::string bad = file;
      bad[at] = static_cast<char>(bad[at] ^ 0x06);
      HRESULT serial = S_OK;
      for (int workers : {0, 1, 2, 3, 4, -1}) {
        InflateStream stream;
        ASSERT_EQ(stream.Open(reinterpret_cast<const uint8_t*>(bad.data()) + 16, bad.size() - 16), S_OK);
        Begin(&stream, workers);
        // The reader takes a little first, as a parser would.
        stream.WaitFor(0, 1000);
        const HRESULT hr = stream.Finish();
        if (workers == 0) serial = hr;
        EXPECT_EQ(hr, serial) << "workers " << workers << " at " << at;
      }
      EXPECT_EQ(serial, DXFILEERR_BADFILECOMPRESSIONTYPE) << at;
    }
  }
}

// The process has one inflating thread: a second stream started ahead
// while it is busy inflates in its reader's thread instead, and a stream
// destroyed before it is finished stops that thread at a block's end and
// leaves it free for the next. Every stream gives the right bytes.
TEST(BlockInflate, OneInflatingThreadServesOneStreamAtATime) {
  std::mt19937 rng(9);
  const Bytes text = Sample(0, 400000, &rng);
  std::string source = "xof 0302txt 0032\n";
  source.append(text.begin(), text.end());
  const std::string file = xw::MszipCompress(source, 32768);
  const auto* payload = reinterpret_cast<const uint8_t*>(file.data()) + 16;
  const size_t size = file.size() - 16;
  for (int round = 0; round < 3; ++round) {
    {
      InflateStream left;
      ASSERT_EQ(left.Open(payload, size), S_OK);
      left.StartAhead();
      EXPECT_GE(left.WaitFor(0, 1000), size_t(1000));
    }
    InflateStream a, b;
    ASSERT_EQ(a.Open(payload, size), S_OK);
    ASSERT_EQ(b.Open(payload, size), S_OK);
    a.StartAhead();
    b.StartAhead();
    EXPECT_GE(b.WaitFor(0, 100000), size_t(100000));
    ASSERT_EQ(b.Finish(), S_OK);
    ASSERT_EQ(a.Finish(), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data()), a.size()), source.substr(16)) << round;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), b.size()), source.substr(16)) << round;
  }
}

}  // namespace
}  // namespace vok::d3dx::test

namespace vok::d3dx {

// The reader's step of the block-parallel inflation, taken alone.
struct InflateStreamProbe {
  // Until the workers have stopped at the horizon kept ahead of the reader.
  static void WaitForWorkersAtHorizon(InflateStream* s) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(s->mutex_);
        if (!s->inOrderBusy_ && s->blocks_[s->frontier_].out >= s->horizon_) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  static bool ReaderStepReturns(InflateStream* s, size_t want) {
    auto step = std::async(std::launch::async, [s, want] { s->Work(s->reader_, want); });
    if (step.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
    {
      std::lock_guard<std::mutex> lock(s->mutex_);  // wakes it, so the test can end
      ++s->changes_;
    }
    s->changed_.notify_all();
    return false;
  }
};

}  // namespace vok::d3dx

namespace vok::d3dx::test {
namespace {

// A reader that saw too few bytes, and took the stream's mutex only once the
// workers had made them and stopped at the horizon ahead of it, goes back to
// parsing: it does not sleep waiting for a change that will not come.
TEST(BlockInflate, AReaderLateToTheLockFindsItsBytesAndGoesOn) {
  std::mt19937 rng(3);
  std::string source = "xof 0302txt 0032\n";
  while (source.size() < (size_t(9) << 20)) {  // past the 8 MiB kept ahead
    const Bytes text = Sample(0, 1 << 20, &rng);
    source.append(text.begin(), text.end());
  }
  const std::string file = xw::MszipCompress(source, 32768);
  InflateStream stream;
  ASSERT_EQ(stream.Open(reinterpret_cast<const uint8_t*>(file.data()) + 16, file.size() - 16), S_OK);
  stream.LetGoBehindReader();
  stream.Start(2);
  ASSERT_GE(stream.WaitFor(0, 1000), size_t(1000));
  InflateStreamProbe::WaitForWorkersAtHorizon(&stream);
  EXPECT_TRUE(InflateStreamProbe::ReaderStepReturns(&stream, 1000));
  ASSERT_EQ(stream.Finish(), S_OK);
}

// A child forked once the inflating thread runs has no such thread: it
// starts one of its own, and its stream started ahead still finishes with
// the right bytes. (Under ThreadSanitizer, which does not follow threads
// across a fork, it is left out.)
TEST(BlockInflate, AForkedChildInflatesAheadWithAThreadOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP();
#endif
  std::mt19937 rng(11);
  const Bytes text = Sample(0, 300000, &rng);
  std::string source = "xof 0302txt 0032\n";
  source.append(text.begin(), text.end());
  const std::string file = xw::MszipCompress(source, 32768);
  const auto* payload = reinterpret_cast<const uint8_t*>(file.data()) + 16;
  const size_t size = file.size() - 16;
  const auto inflates = [&] {
    InflateStream stream;
    if (stream.Open(payload, size) != S_OK) return false;
    stream.StartAhead();
    return stream.Finish() == S_OK &&
           std::string(reinterpret_cast<const char*>(stream.data()), stream.size()) == source.substr(16);
  };
  ASSERT_TRUE(inflates());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(120);  // a child left waiting for a thread it does not have fails instead of hanging
    _exit(inflates() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace vok::d3dx::test
