// What the calling component relies on: the change list, the carried-over
// verdicts, agreement with the plain rule at any count and alignment, no
// writes outside the lent arrays, and harmless empty or null input.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "replugin_support.h"

namespace kestrin::replugin::testing {
namespace {

// Even indices big and near (kept), odd ones tiny (dropped); nine boxes so the
// last one falls in the remainder after two blocks.
std::vector<float> AlternatingBoxes() {
    std::vector<Box> boxes;
    // At fov 90 a sphere of radius r at distance d shows 1080 * r / d pixels. The big boxes have r
    // = 3.46, and even the farthest, index 8 at d = 21.5, shows about 174. The tiny ones have r =
    // 0.0087 and show under half a pixel, so a threshold of 16 separates the two kinds with room
    // to spare.
    for (int i = 0; i < 9; ++i)
        boxes.push_back(i % 2 == 0 ? Box{float(i), 0, 20, 4, 4, 4}
                                   : Box{float(i), 0, 20, 0.01f, 0.01f, 0.01f});
    return Flatten(boxes);
}

TEST(ChangeList, ListsExactlyTheChangedIndicesInAscendingOrder) {
    ApplyView({90.0f, 1000.0f, 0, 0, 0});
    const std::vector<float> bounds = AlternatingBoxes();
    // Values other than 0 and 1 also mean "off", but they are not the value
    // written back, so they count as changed.
    const CheckOutcome first = RunCheck(bounds, {1, 1, 0, 0, 2, -1, 1, 0, 0}, 16.0f);
    // Entry values against verdicts: index 1 goes 1 to 0, 2 goes 0 to 1, 4 goes 2 to 1, 5 goes -1
    // to 0 and 8 goes 0 to 1. Indices 0, 3, 6 and 7 already hold their verdict and stay off the
    // list.
    EXPECT_EQ(first.results, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(first.changeCount, 5);
    EXPECT_EQ(first.changes, (std::vector<int>{1, 2, 4, 5, 8}));
    EXPECT_TRUE(first.guardsIntact);

    // The results array is input as well as output, so feeding the verdicts back under the same
    // view must list nothing.
    const CheckOutcome again = RunCheck(bounds, first.results, 16.0f);
    EXPECT_EQ(again.changeCount, 0);
    EXPECT_EQ(again.results, first.results);
}

TEST(ChangeList, CameraGoingAndComingBackFlipsTheSameBoxesBothWays) {
    const std::vector<Box> boxes = RandomBoxes(203, 7);
    const std::vector<float> bounds = Flatten(boxes);
    std::vector<int> results(boxes.size(), 1);
    std::vector<std::vector<int>> seen;
    // The first pass starts from all ones, not from a real verdict, so its list is not compared
    // with the later ones. The repeated last position must give an empty list.
    for (float cameraX : {-120.0f, 120.0f, -120.0f, -120.0f}) {
        ApplyView({60.0f, 250.0f, cameraX, 1.7f, 0});
        const CheckOutcome out = RunCheck(bounds, results, 16.0f);
        std::vector<int> expected;
        for (int i = 0; i < int(results.size()); ++i)
            if (results[i] != out.results[i]) expected.push_back(i);
        EXPECT_EQ(out.changes, expected);
        // Carrying the verdicts over makes the next pass report changes against this camera
        // position.
        results = out.results;
        seen.push_back(out.changes);
    }
    EXPECT_FALSE(seen[1].empty());
    EXPECT_EQ(seen[1], seen[2]); // moving back undoes exactly what moving there did
    EXPECT_TRUE(seen[3].empty());
}

struct AgreementCase {
    int count;
    int floatOffset; // start of the boxes, in floats past a 16-byte boundary
};

std::ostream& operator<<(std::ostream& os, const AgreementCase& c) {
    return os << "count " << c.count << ", offset " << c.floatOffset;
}

class AgreesWithPlainRule : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(AgreesWithPlainRule, ForEveryBoxAndNothingOutsideTheArrays) {
    const auto [count, floatOffset] = GetParam();
    const std::vector<float> flat = Flatten(RandomBoxes(count, 1000u + unsigned(count)));
    // Room for the largest case: 1099 boxes at offset 0 take 6594 floats, and the 4 spare ones
    // cover offsets up to 3. The fixed alignment makes each offset a known misalignment of 4, 8 or
    // 12 bytes.
    alignas(16) static float storage[6 * 1100 + 4];
    std::copy(flat.begin(), flat.end(), storage + floatOffset);
    const float* bounds = storage + floatOffset;

    std::mt19937 rng(unsigned(count) * 31u + unsigned(floatOffset));
    // Half the draws are 1. The values 2 and -3 match neither verdict, so those boxes must be
    // listed whichever way they are judged.
    const int entryValues[] = {0, 1, 1, 1, 2, -3};
    std::vector<int> initial(count);
    for (int& v : initial)
        v = entryValues[rng() % 6];

    const ReferenceView views[] = {{60.0f, 250.0f, 0, 1.7f, 0}, {35.0f, 120.0f, -80.0f, 10.0f, 40.0f}};
    for (const ReferenceView& view : views) {
        for (float threshold : {16.0f, 3.5f}) {
            // Both sides must start from the same entry values, because the change list depends on
            // them as much as on the verdicts.
            std::vector<int> expected(initial);
            std::vector<int> expectedDiff(count);
            int expectedChanges = -1;
            ReferenceCheckBounds(view, bounds, count, expected.data(), threshold, expectedDiff.data(),
                                 &expectedChanges);
            // Sized for the worst case, every box changed, then cut to the entries in use so it
            // compares equal to the reported list.
            expectedDiff.resize(expectedChanges);

            // The reference takes the view as an argument, while the checked code uses the one
            // applied last, so this has to come before RunCheck.
            ApplyView(view);
            const CheckOutcome out = RunCheck(bounds, initial, threshold);
            EXPECT_EQ(out.results, expected);
            EXPECT_EQ(out.changeCount, expectedChanges);
            EXPECT_EQ(out.changes, expectedDiff);
            EXPECT_TRUE(out.guardsIntact);
            if (count >= 64) {
                // The data must exercise both verdicts for the comparison to mean anything.
                EXPECT_GT(std::count(expected.begin(), expected.end(), 0), count / 20);
                EXPECT_GT(std::count(expected.begin(), expected.end(), 1), count / 20);
            }
        }
    }
}

// The counts sit on and around multiples of 4 and 8, so remainders of different lengths occur: 15
// is one block of eight plus 7, 1099 is 137 blocks plus 3.
INSTANTIATE_TEST_SUITE_P(Counts, AgreesWithPlainRule,
                         ::testing::Values(AgreementCase{1, 0}, AgreementCase{3, 1}, AgreementCase{4, 0},
                                           AgreementCase{5, 2}, AgreementCase{7, 3}, AgreementCase{8, 1},
                                           AgreementCase{9, 0}, AgreementCase{15, 2}, AgreementCase{16, 0},
                                           AgreementCase{17, 3}, AgreementCase{33, 1}, AgreementCase{64, 2},
                                           AgreementCase{1001, 1}, AgreementCase{1099, 0}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // printed form with its comma and spaces would not do here.
                             return "Count" + std::to_string(info.param.count) + "Offset" +
                                    std::to_string(info.param.floatOffset);
                         });

TEST(EmptyInput, CountZeroOrNegativeChangesNothing) {
    ApplyView({90.0f, 1000.0f, 0, 0, 0});
    const std::vector<float> bounds = AlternatingBoxes();
    for (int count : {0, -1, -9}) {
        SCOPED_TRACE(count);
        // 7 is no verdict, so judging even one box would show up as an overwritten entry.
        std::vector<int> results(9, 7);
        std::vector<int> diff(9, Guard);
        // Starts nonzero so that the check proves a 0 was written.
        int changeCount = 3;
        CheckBounds(bounds.data(), count, results.data(), 16.0f, diff.data(), &changeCount);
        EXPECT_EQ(changeCount, 0);
        EXPECT_EQ(results, std::vector<int>(9, 7));
        EXPECT_EQ(diff, std::vector<int>(9, Guard));
    }
}

TEST(EmptyInput, NullArraysChangeNothing) {
    ApplyView({90.0f, 1000.0f, 0, 0, 0});
    const std::vector<float> bounds = AlternatingBoxes();
    std::vector<int> results(9, 7);
    std::vector<int> diff(9, Guard);
    int changeCount = 3;
    CheckBounds(nullptr, 9, results.data(), 16.0f, diff.data(), &changeCount);
    EXPECT_EQ(changeCount, 0);
    // Set again before each call, since the 0 left by the previous one would let the next check
    // pass unearned.
    changeCount = 3;
    CheckBounds(bounds.data(), 9, nullptr, 16.0f, diff.data(), &changeCount);
    EXPECT_EQ(changeCount, 0);
    changeCount = 3;
    CheckBounds(bounds.data(), 9, results.data(), 16.0f, nullptr, &changeCount);
    EXPECT_EQ(changeCount, 0);
    // Without a place for the count the call must leave both arrays alone too, which the two
    // checks below verify for all four calls at once.
    CheckBounds(bounds.data(), 9, results.data(), 16.0f, diff.data(), nullptr);
    EXPECT_EQ(results, std::vector<int>(9, 7));
    EXPECT_EQ(diff, std::vector<int>(9, Guard));
}

} // namespace
} // namespace kestrin::replugin::testing
