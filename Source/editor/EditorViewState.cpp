#include "editor/PluginEditor.h"

void VexloSidechainEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // May run on the host's thread during a state restore: only post, touch nothing here.
    if (tree.getType() != juce::Identifier ("UI") || property != juce::Identifier ("curvesVersion"))
        return;

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<VexloSidechainEditor> (this)]
                                     {
                                         if (auto* editor = safe.getComponent())
                                             editor->refreshFromState();
                                     });
}

void VexloSidechainEditor::refreshFromState()
{
    curveEditor.refresh();
    auto ui = uiState();
    scope.shiftMs = (double) ui.getProperty ("barShiftMs", 0.0);
    scope.splitView = (bool) ui.getProperty ("scSplitView", false);
    scope.repaint();
}
