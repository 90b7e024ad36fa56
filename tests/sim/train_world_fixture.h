// A small world for the train step: the shared small world with its land
// made flat and dry on level 2, plus the track geometry and the speed
// table, all made the current ones, with helpers that lay track cell by
// cell and put trains on it. Restores every pointer.
#pragma once

#include <memory>
#include <vector>

#include "core/engine.h"
#include "core/game_clock.h"
#include "sim/edge_lines.h"
#include "sim/train_speed_table.h"
#include "tests/sim/train_test_fixture.h"
#include "tests/world/small_world.h"
#include "world/cell_placement.h"
#include "world/track_geometry.h"

class TrainWorldFixture : public TrainFixture, protected SmallWorld {
protected:
    void SetUp() override
    {
        TrainFixture::SetUp();
        saved = {g_TrackGeometry, g_TrainSpeedTable, g_EdgeLines};
        ASSERT_NO_FATAL_FAILURE(SmallWorld::Install());
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                BYTE* c = land->m_Grid.Cell(x, y);
                c[LC_KIND] = LAND_KIND_LAND;
                c[LC_LEVEL] = 2;
                c[LC_SLOPED] = 0;
            }
        geometry = std::make_unique<CTrackGeometry>();
        geometry->Build();
        speed = std::make_unique<CTrainSpeedTable>();
        speed->Init();
        g_TrackGeometry = geometry.get();
        g_TrainSpeedTable = speed.get();
        g_EdgeLines = nullptr;
        GetCellObjectMirrors() = CellObjectMirrors{};
        g_nGameTimeMs = 0;
        g_nGameStepMs = 0;
        g_Calendar = CalendarRecord{2005, 1, 3, 0, 1, 0, 1000};
        g_iGameMinute = 0;
        // Type 0: a passenger type of 100 seats a car.
        SetTypes({MakeTrainType(0, {100, 100, 100, 100, 100, 100, 100})});
    }
    void TearDown() override
    {
        g_TrackGeometry = saved.geometry;
        g_TrainSpeedTable = saved.speed;
        g_EdgeLines = saved.edge;
        SmallWorld::Restore();
        TrainFixture::TearDown();
    }

    BYTE* Cell(int layer, int x, int y) { return map->Cell(layer, x, y); }

    // Adds a track piece to a rail cell (first free piece slot).
    void LayPiece(int x, int y, int layer, int piece)
    {
        BYTE* c = Cell(layer, x, y);
        if (c[0] != CELL_RAIL) {
            c[0] = CELL_RAIL;
            c[1] = BYTE(piece);
            c[2] = 0;
            c[6] = c[7] = CELL_PIECE_NONE;
        } else if (c[6] == CELL_PIECE_NONE) {
            c[6] = BYTE(piece);
        } else {
            c[7] = BYTE(piece);
        }
    }

    // The cell step of a curve piece's route leaving past its last point.
    static void CurveStep(int piece, int* dx, int* dy)
    {
        const TrackRouteRecord* r = GetTrackRoute(FindRecordIndex(piece));
        *dx = r->farStep[0];
        *dy = r->farStep[1];
    }

    // An oval on `layer`: the 24 curve pieces of a full circle with `n`
    // straight cells after each quarter turn. Starts with curve 8 at (x, y);
    // *sx, *sy (may be null) get the first cell of the first straight run,
    // which heads -y.
    void LayOval(int x, int y, int layer, int n, int* sx = nullptr, int* sy = nullptr)
    {
        struct Quarter {
            int last;
            int piece, dx, dy;
        };
        // After curve 13 the track runs -y, after 19 -x, after 25 +y, after
        // 31 +x (back to the start).
        const Quarter quarters[4] = {{13, 37, 0, -1}, {19, 32, -1, 0}, {25, 37, 0, 1}, {31, 32, 1, 0}};
        int cx = x, cy = y;
        int piece = 8;
        for (const Quarter& q : quarters) {
            for (; piece <= q.last; ++piece) {
                LayPiece(cx, cy, layer, piece);
                int dx, dy;
                CurveStep(piece, &dx, &dy);
                cx += dx;
                cy += dy;
            }
            if (q.last == 13 && sx && sy) {
                *sx = cx;
                *sy = cy;
            }
            for (int k = 0; k < n; ++k) {
                LayPiece(cx, cy, layer, q.piece);
                cx += q.dx;
                cy += q.dy;
            }
        }
    }

    // A straight line of `n` cells from (x, y) stepping (dx, dy).
    void LayLine(int x, int y, int layer, int n, int dx, int dy)
    {
        for (int k = 0; k < n; ++k)
            LayPiece(x + k * dx, y + k * dy, layer, dx != 0 ? 32 : 37);
    }

    // Puts a train of `cars` cars of type byte 0 into `slot`, car 0 on cell
    // (x, y) heading `heading` (0 +y, 16 +x, 32 -y, 48 -x) and the others on
    // the cells behind it, running.
    void PutTrainOnTrack(int slot, int cars, int x, int y, int layer, int heading, int status = TRAIN_RUNNING)
    {
        PutTrain(slot, 0, cars);
        static const int kStep[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        const int q = heading / 16;
        for (int c = 0; c < cars; ++c) {
            TrainCar& car = manager->m_Cars[slot][c];
            car.heading = heading;
            car.SeatOnCell((x - kStep[q][0] * c) * 32 + 16, (y - kStep[q][1] * c) * 32 + 16, layer * 32);
        }
        manager->m_byStatus[slot] = uint8_t(status);
        manager->m_byLeadCar[slot] = 0;
        manager->BuildSpeedRamp(slot);
    }

    // One frame of `stepMs` game ms: the clock's time moves on (the
    // calendar's hour and minute follow it from 00:00) and the trains step.
    void Frame(int64_t stepMs)
    {
        g_nGameStepMs = stepMs;
        g_nGameTimeMs += stepMs;
        const int64_t minute = g_nGameTimeMs / 60000;
        g_iGameMinute = int32_t(minute % 60);
        g_Calendar.hour = int32_t(minute / 60 % 24);
        manager->Step();
    }

    struct Saved {
        CTrackGeometry* geometry;
        CTrainSpeedTable* speed;
        CEdgeLines* edge;
    } saved{};
    std::unique_ptr<CTrackGeometry> geometry;
    std::unique_ptr<CTrainSpeedTable> speed;
};
