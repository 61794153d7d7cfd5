/*
 * Exercises the byte patterns that mark where a file starts and ends within a larger run of data.
 * Hex text becomes bytes and back, start identifiers are tried at a candidate start plus their own
 * offset, one of them is picked as the anchor, and the end is looked for from a given position
 * under a bound.
 */
#include <gtest/gtest.h>

#include "tools/common/Identifier.h"

using namespace sig;

namespace {

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(Identifier, BytesTextReadsAndWrites) {
  EXPECT_EQ(HexFromBytes(std::vector<uint8_t>{0x00, 0xAB, 0x0F, 0xFF}), "00AB0FFF");
  EXPECT_EQ(BytesFromHex("00ab0FfF"), (std::vector<uint8_t>{0x00, 0xAB, 0x0F, 0xFF}));
  for (const char* bad : {"", "A", "ABC", "GG", "AB CD", "0x12", "AB,"}) EXPECT_FALSE(BytesFromHex(bad)) << bad;
}

TEST(Identifier, StartIdentifiersHoldAtTheirOffset) {
  auto data = bytes("xxHEADyyMIDzz");
  StartIdentifier head{0, bytes("HEAD")}, mid{6, bytes("MID")}, before{-2, bytes("xx")};
  EXPECT_TRUE(StartHolds(head, data, 2));
  EXPECT_FALSE(StartHolds(head, data, 3));
  // The candidate start is 2, so MID is compared at 2 + 6 = 8.
  EXPECT_TRUE(StartHolds(mid, data, 2));
  EXPECT_TRUE(StartHolds(before, data, 2)) << "a negative offset looks before the start";
  EXPECT_FALSE(StartHolds(before, data, 0)) << "before the data";
  // The data is 13 bytes long and two bytes from 12 would need 14.
  EXPECT_FALSE(StartHolds(StartIdentifier{12, bytes("zz")}, data, 0)) << "runs past the data";
  EXPECT_TRUE(AllStartsHold({head, mid}, data, 2));
  EXPECT_FALSE(AllStartsHold({head, StartIdentifier{6, bytes("MIX")}}, data, 2));
  // An empty list does not hold, otherwise it would match at every position.
  EXPECT_FALSE(AllStartsHold({}, data, 2));
}

TEST(Identifier, AnchorPrefersDistinctiveBytes) {
  std::vector<StartIdentifier> ids = {{0, {0, 0, 0, 0, 0, 0}}, {8, bytes("PK")}, {16, bytes("QRS")}, {2, bytes("QRS")}};
  EXPECT_EQ(AnchorIndex(ids), 3u) << "three distinct bytes beat six zeros and two bytes; nearer start breaks the tie";
  // The furthest end among the identifiers, 16 + 3; the others end at 6, 10 and 5.
  EXPECT_EQ(EndSearchFrom(ids), 19u);
  EXPECT_EQ(EndSearchFrom({}), 0u);
}

TEST(Identifier, EndIsTheFirstMarkerAfterTheHeaderPlusExtra) {
  //                    0123456789012345678901234
  auto file = bytes("HDR!END..body..END12tail");
  std::vector<EndIdentifier> end = {{2, bytes("END")}};
  EXPECT_EQ(FindEnd(end, file, 0, 1000), 9u) << "from 0 the marker inside the header counts: 4 + 3 + 2";
  EXPECT_EQ(FindEnd(end, file, 7, 1000), 20u) << "15 + 3 + 2 extra";
  EXPECT_EQ(FindEnd(end, file, 7, 19), std::nullopt) << "bound cuts before marker end plus extra";
  EXPECT_EQ(FindEnd(end, file, 7, 10), std::nullopt) << "bound before the marker";
  // The order of the list does not matter: "tail" comes first in it but ends at 24, after 15 + 3 +
  // 2 = 20.
  EXPECT_EQ(FindEnd({{0, bytes("tail")}, {2, bytes("END")}}, file, 7, 1000), 20u) << "earliest end wins";
  EXPECT_EQ(FindEnd({{30, bytes("END")}}, file, 7, 1000), std::nullopt) << "extra runs past the data";
  EXPECT_EQ(FindEnd({}, file, 0, 1000), std::nullopt);
}
