// The station player: event kinds by station type and train flag, the
// loudness of an instance's stations under the level cut, at most three
// instances of a kind, and the second recordings at high game speed.
#include <gtest/gtest.h>

#include <initializer_list>

#include "sim/train_sound_hooks.h"
#include "sound/station_sound_player.h"
#include "tests/sound/world_sound_fixture.h"
#include "world/land.h"

namespace {

// Drives the station player through the sound manager the base fixture supplies, with station
// records written straight into the station table. A test places its stations first, because a
// station's kind is worked out from its record, then sets the listener and posts events as station
// and train pairs. A posted pair waits in the pending instance of its kind until Update makes that
// instance active, and the tests look at both stages. Sound, volume and frequency are read from
// active instances, while the loudness test builds instances of its own.
class StationPlayerTest : public WorldSoundFixture {
protected:
    CStationSoundPlayer& Player() { return manager->m_StationPlayer; }
    // Station `slot` in use at (x, y, level).
    void PutStation(int slot, int style, int x, int y, int level, int platform = 5)
    {
        // Setting up the same slot again overwrites these fields, which lets one test step a
        // single station through several types. The in-use bit is ORed in, so other flag bits
        // survive.
        StationRecord* r = GetStationRecord(stations.get(), slot);
        r->flags |= 1;
        r->style = style;
        r->x = x;
        r->y = y;
        r->layer = level;
        r->slot = slot;
        r->state.platformLength = platform;
    }
    // Counts the instances of a kind that hold the pair, active and pending together, so the
    // answer holds both before and after Update. A result of 2 would mean the pair is held twice.
    // No pending instance adds nothing.
    size_t Held(int kind, int station, int train)
    {
        size_t n = 0;
        for (const StationSoundInstance* inst : Player().Active(kind))
            n += inst->HasKey({station, train});
        const StationSoundInstance* p = Player().Pending(kind);
        return n + (p && p->HasKey({station, train}) ? 1 : 0);
    }
};

TEST_F(StationPlayerTest, KindsByStationTypeAndPlatform)
{
    // Platform length decides the kind for style 1: length 5 gives kind 1 and length 7 gives kind
    // 2. Style 2 stays kind 1 even at length 7.
    const struct {
        int style, platform, kind;
    } cases[] = {{3, 5, 0}, {0, 5, 1}, {2, 7, 1}, {1, 5, 1}, {1, 7, 2}};
    for (const auto& c : cases) {
        PutStation(4, c.style, 10, 10, 2, c.platform);
        EXPECT_EQ(GetStationSoundKind(4), c.kind) << c.style << "/" << c.platform;
    }
    EXPECT_EQ(GetStationSoundKind(5), -1) << "not in use";
    EXPECT_EQ(GetStationSoundKind(100), -1);
    PutStation(6, 4, 10, 10, 2);
    EXPECT_EQ(GetStationSoundKind(6), -1) << "no such type";
    const struct {
        int kind;
        float factor;
        int id;
    } ids[] = {{0, 1.0f, 78}, {2, 1.9f, 80}, {3, 2.0f, 140}, {4, 4.0f, 139}, {5, 1.0f, -1}};
    for (const auto& c : ids)
        EXPECT_EQ(GetStationKindSoundId(c.kind, c.factor), c.id) << c.kind;
}

TEST_F(StationPlayerTest, ATrainEventMovesBetweenTheTrainKinds)
{
    PutStation(3, 0, 100, 100, 2);
    Listen({100, 100, 2}, 0);
    // The last argument picks the train kind: 1 gives kind 3, 0 gives kind 4. The second call for
    // the same pair must take it out of kind 3, not merely add it to kind 4. No Update has run
    // yet, so Held finds it in the pending instance.
    EXPECT_TRUE(Player().PlayTrainSound(3, 7, 1));
    EXPECT_TRUE(Player().PlayTrainSound(3, 7, 0));
    EXPECT_EQ(Held(3, 3, 7), 0u);
    EXPECT_EQ(Held(4, 3, 7), 1u);
    EXPECT_FALSE(Player().PlayTrainSound(-1, 7, 0));
    EXPECT_FALSE(Player().PlayStationSound(50, 7)) << "no station there";
    // Through the train step's hooks.
    GetTrainSoundHooks().playStationSound(3, 8);
    EXPECT_EQ(Held(1, 3, 8), 1u);
    Player().Update();
    // Stops the test here if the list is empty, since the next lines index its first element.
    ASSERT_EQ(Player().Active(4).size(), 1u);
    EXPECT_EQ(GetSoundId(Player().Active(4)[0]->GetSound()), 81);
    EXPECT_FLOAT_EQ(Player().Active(4)[0]->GetVolume(), 1.0f);
    EXPECT_EQ(GetSoundId(Player().Active(1)[0]->GetSound()), 79);
}

TEST_F(StationPlayerTest, PairsAreFoundAndRemovedByTheTrainKindsOrTheStationsKind)
{
    PutStation(3, 0, 100, 100, 2);  // a station of kind 1
    Listen({100, 100, 2}, 0);
    ASSERT_TRUE(Player().PlayTrainSound(3, 7, 1));  // kind 3
    ASSERT_TRUE(Player().PlayTrainSound(3, 8, 0));  // kind 4
    ASSERT_TRUE(Player().PlayStationSound(3, 9));   // kind 1
    // (pair, held by a train kind, held by the station's kind)
    struct Pair {
        int station, train;
        bool byTrain, byStation;
    };
    // Asks both lookups about each pair, so a pair that leaks from one group of kinds into the
    // other fails too.
    auto check = [&](const char* when, std::initializer_list<Pair> pairs) {
        for (const Pair& p : pairs) {
            EXPECT_EQ(Player().HasTrainKey(p.station, p.train), p.byTrain) << when << " " << p.station << "/" << p.train;
            EXPECT_EQ(Player().HasStationKey(p.station, p.train), p.byStation)
                << when << " " << p.station << "/" << p.train;
        }
    };
    // The last two pairs are near misses: a known station with an unknown train, and a known train
    // at a station never set up.
    check("pending", {{3, 7, true, false}, {3, 8, true, false}, {3, 9, false, true}, {3, 10, false, false},
                      {4, 7, false, false}});
    Player().Update();
    // With nothing pending for kind 3, the next check has to find pair 3/7 among the active
    // instances.
    ASSERT_EQ(Player().Pending(3), nullptr);
    check("active", {{3, 7, true, false}, {3, 8, true, false}, {3, 9, false, true}});
    Player().RemoveTrainKey(3, 7);
    Player().RemoveTrainKey(3, 9);  // held by the station's kind only: stays
    check("removed", {{3, 7, false, false}, {3, 8, true, false}, {3, 9, false, true}});
    // A station no longer in use has no kind: none of its pairs is found.
    GetStationRecord(stations.get(), 3)->flags &= ~1u;
    EXPECT_FALSE(Player().HasStationKey(3, 9));
}

TEST_F(StationPlayerTest, AnUnheardStationForgetsItsEvent)
{
    PutStation(3, 3, 100, 100, 2);
    Listen({100, 100, 2}, 800);
    Player().PlayStationSound(3, 1);
    // It takes two updates to get rid of the event: the first makes the instance active without a
    // sound and drops its keys, the second removes the instance that has no keys left.
    Player().Update();
    ASSERT_EQ(Player().Active(0).size(), 1u);
    EXPECT_TRUE(Player().Active(0)[0]->GetSound().IsEmpty());
    EXPECT_FALSE(Player().Active(0)[0]->HasKeys());
    Player().Update();
    EXPECT_TRUE(Player().Active(0).empty());
}

TEST_F(StationPlayerTest, TheLevelCutHidesSurfaceStationsAndKeepsThoseBelowIt)
{
    // Raises the ground to level 4 around both stations, so the one at level 1 lies three levels
    // under it and the one at level 4 stands on it.
    for (int x = 99; x <= 101; ++x)
        land->m_Grid.Cell(x, 100)[LC_LEVEL] = 4;
    PutStation(1, 2, 100, 100, 1);  // underground
    PutStation(2, 0, 101, 100, 4);  // on the surface
    view->m_bCut = 1;
    // The cut is at level 2: station 1 at level 1 is within it and heard at full loudness, station
    // 2 at level 4 is above it and silent.
    view->m_iViewLevel = 2;
    Listen({100, 100, 1}, 0);
    const struct {
        int station;
        float loudness;
    } cases[] = {{1, 1.0f}, {2, 0.0f}};
    for (const auto& c : cases) {
        StationSoundInstance inst;
        inst.Setup(manager, 1);
        inst.AddKey({c.station, 0});
        EXPECT_FLOAT_EQ(inst.GetLoudness(), c.loudness) << c.station;
    }
    // Without the cut the surface station is heard and the underground one not.
    view->m_bCut = 0;
    Listen({101, 100, 4}, 0);
    StationSoundInstance surface, below;
    surface.Setup(manager, 1);
    surface.AddKey({2, 0});
    below.Setup(manager, 1);
    below.AddKey({1, 0});
    EXPECT_FLOAT_EQ(surface.GetLoudness(), 1.0f);
    EXPECT_FLOAT_EQ(below.GetLoudness(), 0.0f);
}

TEST_F(StationPlayerTest, AFourthInstanceDisplacesTheQuietest)
{
    PutStation(0, 0, 100, 100, 2);
    Listen({100, 100, 2}, 0);
    // Updating after each event makes every train an instance of its own. Trains 0, 1 and 2 fill
    // the three places, then train 3 pushes out train 0, leaving 1, 2 and 3.
    for (int train = 0; train < 4; ++train) {
        Player().PlayTrainSound(0, train, 0);
        Player().Update();
    }
    ASSERT_EQ(Player().Active(4).size(), 3u);
    EXPECT_EQ(Held(4, 0, 0), 0u) << "the oldest of equal volumes goes first";
    EXPECT_EQ(Held(4, 0, 3), 1u);
}

TEST_F(StationPlayerTest, HighGameSpeedPlaysTheSecondRecordingsAtHalfTheFactor)
{
    PutStation(0, 0, 100, 100, 2);
    Listen({100, 100, 2}, 0);
    manager->m_fSpeedFrequency[1][1] = 4.0f;
    Player().PlayTrainSound(0, 1, 1);
    Player().PlayTrainSound(0, 2, 0);
    Player().Update();
    const CSoundRef a = Player().Active(3)[0]->GetSound();
    const CSoundRef b = Player().Active(4)[0]->GetSound();
    EXPECT_EQ(GetSoundId(a), 140);
    EXPECT_EQ(GetSoundId(b), 139);
    // The factor 4.0 is halved for a second recording, so it plays at 4.0 / 2 = 2 times its
    // default frequency.
    EXPECT_EQ(GetSoundFrequency(a), GetSoundDefaultFrequency(a) * 2);
}

}  // namespace
