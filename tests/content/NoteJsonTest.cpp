/*
 * Converts one fully set note and a null entry to JSON, then checks each member's value and that
 * no note yields an empty array.
 */
#include "content/NoteJson.hpp"

#include <gtest/gtest.h>

using namespace Kelmora::Data;

TEST(NoteJson, CarriesEveryFieldWithTypeNameAndSkipsNullEntries) {
    auto note = std::make_shared<NoteData>();
    note->timeAppear = 1.0f / 60.0f;
    note->nodeID = 72;
    note->duration = 0.2f;
    note->stringIndex = 2;
    note->noteOrder = 5;
    note->type = NoteDataType::Multi;
    note->isSlash = true;
    note->isShake = false;
    note->numberNoteID = 9;

    const nlohmann::json array = NotesToJson({note, nullptr});
    ASSERT_TRUE(array.is_array());
    ASSERT_EQ(array.size(), 1u);
    const nlohmann::json& j = array[0];
    // Nine members for the nine fields set above, so a field added to the output or lost from it
    // fails here.
    EXPECT_EQ(j.size(), 9u);
    // The single-precision value survives exactly through the text form.
    EXPECT_EQ(nlohmann::json::parse(j.dump())["timeAppear"].get<float>(), note->timeAppear);
    EXPECT_EQ(j["nodeID"], 72);
    EXPECT_EQ(j["duration"].get<float>(), 0.2f);
    EXPECT_EQ(j["stringIndex"], 2);
    EXPECT_EQ(j["noteOrder"], 5);
    // The enum is written by name, so renumbering its values would not change the output.
    EXPECT_EQ(j["type"], "Multi");
    EXPECT_EQ(j["isSlash"], true);
    EXPECT_EQ(j["isShake"], false);
    EXPECT_EQ(j["numberNoteID"], 9);
    // A default nlohmann value is null, so the type is checked as well as emptiness.
    EXPECT_TRUE(NotesToJson({}).is_array());
    EXPECT_TRUE(NotesToJson({}).empty());
}
