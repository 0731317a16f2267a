#include "editor/PluginEditor.h"

#include <cmath>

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
    // A restored state is outside input: a shift that is not a number shows the bar unshifted.
    const double shift = ui.getProperty ("barShiftMs", 0.0);
    scope.shiftMs = std::isfinite (shift) ? shift : 0.0;
    scope.splitView = (bool) ui.getProperty ("scSplitView", false);
    scope.repaint();
}
