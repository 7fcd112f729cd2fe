// SPDX-License-Identifier: MIT
// Real fixed-column files read through formats that describe their columns and written back
// through the same formats, byte for byte: the curve table curve_samples writes (06.dat), and a
// structure-file table of atoms written by hand.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixedtext/failure_mode.hpp"
#include "fixedtext/format.hpp"
#include "fixedtext/input_file.hpp"
#include "fixedtext/scan.hpp"
#include "support/temporary_folder.hpp"

namespace {

using fixedtext::failure_mode;

std::string fixture(const char* name) { return std::string(FIXEDTEXT_SOURCE_DIR) + "/tests/unit/fixtures/" + name; }

TEST(read_write_back, the_curve_table_reads_into_singles_and_doubles_and_writes_back_identically) {
    const auto original = test_support::read_file(fixture("curve_table_06.dat"));
    ASSERT_TRUE(original.has_value());
    std::string as_singles;
    std::string as_doubles;
    int rows = 0;
    fixedtext::input_file in{fixture("curve_table_06.dat"), failure_mode::throw_exception};
    fixedtext::input_file again{fixture("curve_table_06.dat"), failure_mode::throw_exception};
    float x = 0, y = 0, z = 0;
    double dx = 0, dy = 0, dz = 0;
    while (in.read("(3F12.6)", x, y, z)) {
        ASSERT_TRUE(again.read("(3F12.6)", dx, dy, dz));
        as_singles += fixedtext::format("(3F12.6)", x, y, z) + "\n";
        as_doubles += fixedtext::format("(3F12.6)", dx, dy, dz) + "\n";
        if (rows == 0) {
            EXPECT_EQ(x, 0.0f);
            EXPECT_EQ(y, 0.841471f);
            EXPECT_EQ(dz, 0.540302);
        }
        ++rows;
    }
    EXPECT_EQ(rows, 50);
    EXPECT_EQ(dx, 9.8);
    EXPECT_EQ(as_singles, *original);
    EXPECT_EQ(as_doubles, *original);
}

// The columns of an atom record: name, serial, atom name, alternate location, residue, chain,
// sequence number, insertion code, x, y, z, occupancy, temperature factor, element, charge.
constexpr const char* atom_columns = "(A6,I5,1X,A4,A1,A3,1X,A1,I4,A1,3X,3F8.3,2F6.2,10X,A2,A2)";

struct atom {
    std::string name, atom_name, alternate, residue, chain, insertion, element, charge;
    int serial = 0, sequence = 0;
    double x = 0, y = 0, z = 0, occupancy = 0, temperature = 0;
};

atom atom_of(const std::string& record) {
    atom a;
    fixedtext::scan(record, atom_columns, a.name, a.serial, a.atom_name, a.alternate, a.residue, a.chain, a.sequence,
                    a.insertion, a.x, a.y, a.z, a.occupancy, a.temperature, a.element, a.charge);
    return a;
}

std::string record_of(const atom& a) {
    return fixedtext::format(atom_columns, a.name, a.serial, a.atom_name, a.alternate, a.residue, a.chain, a.sequence,
                             a.insertion, a.x, a.y, a.z, a.occupancy, a.temperature, a.element, a.charge);
}

bool is_atom(const std::string& record) { return record.starts_with("ATOM  ") || record.starts_with("HETATM"); }

TEST(read_write_back, a_structure_table_reads_field_by_field_and_writes_back_identically) {
    const auto original = test_support::read_file(fixture("structure_atoms.txt"));
    ASSERT_TRUE(original.has_value());
    fixedtext::input_file in{fixture("structure_atoms.txt"), failure_mode::throw_exception};
    std::string record;
    std::string written;
    std::vector<atom> atoms;
    while (in.read("(A)", record)) {
        if (is_atom(record)) {
            atoms.push_back(atom_of(record));
            written += record_of(atoms.back()) + "\n";
        } else {
            written += fixedtext::format("(A)", record) + "\n";
        }
    }
    EXPECT_EQ(written, *original);
    ASSERT_EQ(atoms.size(), 8u);
    EXPECT_EQ(atoms[4].alternate, "A");
    EXPECT_EQ(atoms[4].x, -25.112);
    EXPECT_EQ(atoms[5].insertion, "A");
    EXPECT_EQ(atoms[6].z, -999.999);
    EXPECT_EQ(atoms[7].serial, 8);
    EXPECT_EQ(atoms[7].sequence, 9999);
    EXPECT_EQ(atoms[7].element, "ZN");
    EXPECT_EQ(atoms[7].charge, "2+");

    // Edited and written back: a shift of x changes those eight columns and nothing else.
    atom shifted = atoms[2];
    shifted.x += 1;
    const std::string before = record_of(atoms[2]);
    const std::string after = record_of(shifted);
    EXPECT_EQ(after.substr(30, 8), "  27.913");
    EXPECT_EQ(after.substr(0, 30) + after.substr(38), before.substr(0, 30) + before.substr(38));
}

}  // namespace
