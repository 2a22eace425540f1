/*
 * Pins what a freshly constructed note record holds, a Single note with no flags, times or indexes
 * set, and the text name of a note type.
 */
#include "core/NoteData.hpp"

#include <gtest/gtest.h>

using Kelmora::Data::NoteData;
using Kelmora::Data::NoteDataType;

TEST(NoteData, FreshRecordHasDefaults) {
    NoteData n;
    EXPECT_EQ(n.type, NoteDataType::Single);
    EXPECT_FALSE(n.isSlash);
    EXPECT_FALSE(n.isShake);
    EXPECT_EQ(n.timeAppear, 0.0f);
    EXPECT_EQ(n.duration, 0.0f);
    EXPECT_EQ(n.nodeID + n.stringIndex + n.noteOrder + n.numberNoteID, 0);
    EXPECT_EQ(Kelmora::Data::NoteDataTypeName(NoteDataType::Shake), "Shake");
}
