// A playable catalogue in a temporary assets folder: the built-in settings, a 16 s tone at tempo
// 120 ("tone", a note every half second from 1 s on), a song whose note map is missing
// ("nomap") and the tone with a hoop section at notes 10 to 15 and its own hue range ("hoops").
#pragma once

#include <filesystem>
#include <fstream>

#include "platform/audio/AudioDecoder.hpp"
#include "platform/audio/AudioTestSignals.hpp"
#include "platform/engine/Resources.hpp"

namespace TestSupport {

inline void WriteToneSongAssets(const std::filesystem::path& assets) {
    namespace fs = std::filesystem;
    const fs::path real = Engine::Resources::DefaultRoot();
    fs::create_directory_symlink(real / "settings", assets / "settings");
    fs::create_symlink(real / "AudioMixer.json", assets / "AudioMixer.json");
    fs::create_directories(assets / "mp3");
    fs::create_directories(assets / "Maps");
    Engine::WriteAudioFile((assets / "mp3" / "tone.wav").string(), Engine::AudioFileFormat::Wav, 1, 11025,
                           TestSupport::Tone(16.0, 440, 11025, 1));
    std::ofstream map(assets / "Maps" / "tone.csv");
    map << "duration,type,isSlash,isShake,timeAppear,nodeID,stringIndex,noteOrder,numberNoteID\n";
    for (int i = 0; i < 28; ++i)
        map << "0,Single,False,False," << 1.0 + 0.5 * i << ',' << 60 + i % 5 << ",0," << i << ',' << i + 1
            << '\n';
    map.close();
    std::ofstream hoops(assets / "Maps" / "hoops.csv");
    hoops << "duration,type,isSlash,isShake,timeAppear,nodeID,stringIndex,noteOrder,numberNoteID\n";
    for (int i = 0; i < 28; ++i)
        hoops << "0,Single,False,False," << 1.0 + 0.5 * i << ',' << 60 + i % 5 << ','
              << (i >= 10 && i <= 15 ? 2 : 0) << ',' << i << ',' << i + 1 << '\n';
    hoops.close();
    std::ofstream(assets / "Content.csv")
        << "0 Name, 1 Index, 2 MostPlayed, 3 IsTutorial, 4 SongId, 5 BPM, 6 DirectUrl, 7 PriceType, 8 "
           "PriceValue, 9 MainThemClip.name, 10 MapCSV.name, 11 StartH, 12 EndH\n"
        << "\"Tone;Tester\",1,False,False,tone,120,,SCORE,0,tone,tone,320,50\n"
        << "\"No Map;Tester\",2,False,False,nomap,120,,SCORE,0,tone,absent,320,50\n"
        << "\"Hoops;Tester\",3,False,False,hoops,120,,SCORE,0,tone,hoops,200,260";
}

}  // namespace TestSupport
