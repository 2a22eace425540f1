// The skin shop played through its interface by a script of the headless game: from the menu into
// the shop, buy a skin with orbs (it is equipped at once), back to the menu, and the next song's
// hero is built from that skin's template.
#include <gtest/gtest.h>

#include <string>

#include "app/GameRun.hpp"

namespace {

using TestSupport::GameRun;
using TestSupport::RunScript;
using TestSupport::WriteSave;

TEST(SkinShopRun, BuyAndEquipASkinThenPlayWithIt) {
    TestSupport::TempFolder dir;
    Lumenrun::DataSave save = TestSupport::Played("first_light");
    save.Orbs = 200;  // "Ember" costs 150
    WriteSave(dir / "data", save);
    const std::string shop = "SkinShopScreen/";
    const std::string label = shop + "ButtonSelectSkin/Action/Label";
    const GameRun run =
        RunScript(dir,
                  "until MenuScreen 20\n"
                  "click MenuScreen/Header/ButtonSkinShop\n"
                  "until SkinShopScreen 10\n"
                  "scene SkinShopScene\n"
                  "expect " +
                      label +
                      " EQUIPPED\n"
                      "click " +
                      shop +
                      "SkinRoll/Skin_1\n"
                      "expect " +
                      shop +
                      "TextCurrentSkin Ember\n"
                      "expect " +
                      label +
                      " UNLOCK\n"
                      "expect " +
                      shop +
                      "ButtonSelectSkin/Action/Price/PriceText 150\n"
                      "click " +
                      shop +
                      "ButtonSelectSkin/Action\n"
                      "expect " +
                      label +
                      " EQUIPPED\n"
                      "expect " +
                      shop +
                      "Header/Orbs/TextOrbs 50\n"
                      "until SkinRoot/HeroEmber 2\n"
                      "state\n"
                      "click " +
                      shop +
                      "Header/ButtonBack\n"
                      "until MenuScreen 10\n"
                      "click MenuScreen/TrackList/Track_first_light/TrackItem/CardOpened/ButtonPlay\n"
                      "until InputSurface 10\n"
                      "scene GameScene\n"
                      "until Hero/HeroEmber 5\n",
                  "{}");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("orbs":50)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(R"("purchasedSkins":[1])"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(R"("equippedSkin":1)"), std::string::npos) << run.out;
}

}  // namespace
