// A fixture for tests of graph commands: graphics off, a directory for the
// graphs they save, the records a command saves, and refusals checked alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "graphics/display_list.h"
#include "graphics/graph.h"
#include "tests/unit/graph_record.h"
#include "tests/unit/test_support.h"

class GraphFamilyTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        gph_rec_init();
        make_dir();
        g_set.graphics = 0;
    }
    void TearDown() override {
        if (g_graph.open) gph_end(0, 0);
        DataTest::TearDown();
    }
    void data(std::initializer_list<std::string> lines) {
        for (const auto& l : lines) ASSERT_EQ(run(l), 0) << l;
    }
    // Runs "graph <args>" saving the graph as g.gph; its records (none when
    // the command failed).
    Ops graph(const std::string& args, int* rc = nullptr) {
        std::remove(path("g.gph").c_str());
        take();
        const int code = run("graph " + args + " saving(\"" + path("g") + "\")");
        if (rc) *rc = code;
        return gph_test_stream_ops(read_file(path("g.gph")));
    }
    struct Refusal {
        std::string args;
        int rc;
        const char* message;
    };
    // Each request fails with its code and message, drawing and saving nothing.
    void expect_refusals(const std::vector<Refusal>& cases) {
        for (const auto& c : cases) {
            int rc = -1;
            const Ops ops = graph(c.args, &rc);
            EXPECT_EQ(rc, c.rc) << c.args;
            EXPECT_NE(take().find(c.message), std::string::npos) << c.args;
            EXPECT_TRUE(ops.empty()) << c.args;
            EXPECT_FALSE(g_graph.open) << c.args;
        }
    }
};

// The records that begin with the word.
inline Ops gph_ops_only(const Ops& ops, const std::string& word) {
    Ops out;
    for (const auto& o : ops)
        if (o.rfind(word + " ", 0) == 0) out.push_back(o);
    return out;
}
