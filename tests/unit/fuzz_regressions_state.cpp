// State blocks found by the state fuzzer (fuzz/fuzz_state.cpp), kept as regular cases.
#include <atomic>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>
#include "PluginProcessor.h"

namespace
{
// A state block as copyXmlToBinary writes it, but from raw text, so that it can hold what the
// framework's XML writer never produces.
juce::MemoryBlock blockFromText (const std::string& xml)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) xml.size() + 1);
    block.append (&length, 4);
    block.append (xml.c_str(), xml.size() + 1);
    return block;
}

// The saved text without the restore counter, which every restore counts on by one.
std::string savedText (const juce::MemoryBlock& block)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr)
        return {};
    if (auto* ui = xml->getChildByName ("UI"))
        ui->removeAttribute ("curvesVersion");
    return xml->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
}
} // namespace

// The curves child names "b1s1" twice and has no "b2s1". The restore reads the first "b1s1" into the
// curve table, but the live tree keeps both entries, and the next save writes the second one: the
// saved block no longer held the curve the processor plays, so save, restore, save changed row 1.
TEST (FuzzRegressionState, DuplicateCurveKeySavesTheCurveTheProcessorHolds)
{
    const std::string duckA = "0.00000,0.00000,0.0000;0.50000,1.00000,0.6000;1.00000,1.00000,0.0000;";
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VEXLO_SIDECHAIN><CURVES b1s1=\"" + duckA
                            + "\" b1s1=\"0,0.2,-1;0.25,0.9,0.5;1,1,1;\"/></VEXLO_SIDECHAIN>";
    const auto block = blockFromText (xml);

    VexloSidechainProcessor proc;
    proc.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_EQ (proc.curves[1][1].toString(), duckA);

    juce::MemoryBlock saved;
    proc.getStateInformation (saved);
    const auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (savedXml, nullptr);
    ASSERT_NE (savedXml->getChildByName ("CURVES"), nullptr);
    EXPECT_EQ (savedXml->getChildByName ("CURVES")->getStringAttribute ("b1s1").toStdString(), duckA);

    VexloSidechainProcessor again;
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (again.curves[1][1].toString(), duckA);
}

// A processing instruction followed by text inside an element ("<?x?>text") sends the framework's XML
// reader (JUCE 7.0.5 XmlDocument::readChildElements) into an endless loop: after skipping the
// instruction it finds text, rolls back to before the instruction and starts again. A host restoring
// such a block hung on its calling thread. Our writer never produces "<?" after the declaration, so
// the restore refuses such text before parsing it. The restore runs on a thread of its own so that a
// hang fails the case instead of the whole run.
TEST (FuzzRegressionState, ProcessingInstructionInsideTheTreeDoesNotHang)
{
    const auto block = blockFromText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<VEXLO_SIDECHAIN><?x?>text</VEXLO_SIDECHAIN>");
    auto* proc = new VexloSidechainProcessor();
    auto done = std::make_shared<std::atomic<bool>> (false);
    std::thread restore ([proc, block, done]
    {
        proc->setStateInformation (block.getData(), (int) block.getSize());
        done->store (true);
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! done->load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    if (done->load())
    {
        restore.join();
        delete proc;
    }
    else
    {
        restore.detach(); // still spinning: the processor is left to it
        FAIL() << "setStateInformation did not return within 10 s";
    }
}

// An element or attribute whose name is not valid UTF-8 ("P\xc0\xadAM", an overlong encoding) was
// kept by the restore, and each save and restore rewrote the name: save, restore, save changed the
// block. Names our writer never produces are dropped on restore, so a saved block restores to itself.
TEST (FuzzRegressionState, NamesThatAreNotPlainXmlNamesDoNotSurviveTheRestore)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VEXLO_SIDECHAIN>"
                            "<PARAM id=\"depth0\" value=\"75.0\"/><P\xc0\xad" "AM id=\"multiband\" value=\"1.0\"/>"
                            "<UI skin=\"1\" b\xc0\xad=\"3\"/></VEXLO_SIDECHAIN>";
    const auto block = blockFromText (xml);

    VexloSidechainProcessor proc;
    proc.setStateInformation (block.getData(), (int) block.getSize());
    juce::MemoryBlock first;
    proc.getStateInformation (first);

    VexloSidechainProcessor again;
    again.setStateInformation (first.getData(), (int) first.getSize());
    juce::MemoryBlock second;
    again.getStateInformation (second);
    ASSERT_FALSE (savedText (first).empty());
    EXPECT_EQ (savedText (first), savedText (second));
    EXPECT_EQ (savedText (first).find ('\xc0'), std::string::npos);

    // What our writer produces is kept.
    EXPECT_FLOAT_EQ (again.raw[vs::param::depth0]->load(), 75.0f);
    EXPECT_EQ ((int) again.apvts.state.getChildWithName ("UI").getProperty ("skin"), 1);
}

// A byte that starts a multi-byte UTF-8 sequence with too few bytes after it, at the end of the
// text, made the framework's XML reader step past the end of its buffer (AddressSanitizer:
// heap-buffer-overflow in XmlDocument::readChildElements). Text that is not valid UTF-8 is refused
// and the processor keeps what it had.
TEST (FuzzRegressionState, TextThatIsNotUtf8IsRefused)
{
    const std::string cases[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VEXLO_SIDECHAIN><PARAM id=\"depth0\" value=\"75.0\"/>"
        "</VEXLO_SIDECHAIN>text\xea",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VEXLO_SIDECHAIN><PARAM id=\"depth0\" value=\"75.0\"/>"
        "</VEX\xeaO_SIDECHAIN>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VEXLO_SIDECHAIN><PARAM id=\"depth0\" value=\"75.0\"/>"
        "\xf0\x9f",
    };
    for (const auto& xml : cases)
    {
        const auto block = blockFromText (xml);
        VexloSidechainProcessor proc;
        proc.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (proc.raw[vs::param::depth0]->load(), 100.0f);
    }

    // Valid UTF-8 beyond ASCII still restores.
    const auto block = blockFromText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VEXLO_SIDECHAIN>"
                                      "<PARAM id=\"depth0\" value=\"75.0\"/><UI note=\"caf\xc3\xa9\"/></VEXLO_SIDECHAIN>");
    VexloSidechainProcessor proc;
    proc.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (proc.raw[vs::param::depth0]->load(), 75.0f);
}
