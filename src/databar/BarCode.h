// One GS1 DataBar result: the candidate symbol between two half-symbol edges, every text
// read for it with its count, its score, and once built its rectangle and outline. The
// engine reads the name, text, confidence and rectangle of the copies the reader returns.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "databar/Edge.h"
#include "databar/Geometry.h"
#include "databar/Rectangle.h"

namespace veltro {

// Display names indexed by a result's symbology index; built once at load.
constexpr int kSymbologyNameCount = 30;
extern const std::string SymbologyNames[kSymbologyNameCount];

constexpr int kSymbologyDataBar = 18;
constexpr int kSymbologyDataBarLimited = 19;
constexpr int kSymbologyDataBarExpanded = 28;

// The decoders' mark for a character they could not read.
constexpr unsigned char kUnreadCharacter = 255;

class BarCode {
public:
    // A decoder's result: the edges are stored, not owned.
    BarCode(const std::string& reading, int value1, int value2, Edge* left, Edge* right, int symbologyIndex,
            int unused, double scoreValue, int scoreMode);
    // Deep copy that owns copies of both edges.
    BarCode(const BarCode& other);
    BarCode& operator=(const BarCode&) = delete;
    ~BarCode();

    std::string GetText() const { return text; }
    void SetText(const std::string& value) { text = value; }
    // Empty for an index outside the name table.
    std::string GetSymbologyName() const;
    int GetSymbologyIndex() const { return symbologyIndex; }
    int32_t GetConfidence() const { return confidence; }
    void SetConfidence(int32_t value) { confidence = value; }
    Rectangle* GetRectangle() const { return rectangle.get(); }
    PolygonDouble* GetOutline() const { return outline.get(); }
    Edge* GetLeftEdge() const { return leftEdge; }
    Edge* GetRightEdge() const { return rightEdge; }
    int GetReadCount() const { return readCount; }
    void SetReadCount(int value) { readCount = value; }
    int GetScoreMode() const { return scoreMode; }
    double GetScoreValue() const { return scoreValue; }
    int GetTextLength() const { return textLength; }
    int GetLinkageMarker() const { return linkageMarker; }
    void SetLinkageMarker(int value) { linkageMarker = value; }
    int GetValue1() const { return value1; }
    int GetValue2() const { return value2; }
    int GetEdgeAngle() const { return edgeAngle; }
    const std::map<std::string, int>& GetReadings() const { return readings; }
    // For the decoders' consensus, which erases readings and sets the final index.
    std::map<std::string, int>& MutableReadings() { return readings; }
    void SetSymbologyIndex(int value) { symbologyIndex = value; }

    void AddReading(const std::string& reading);
    bool MatchesText(const std::string& t) const;
    int Score() const;
    void BuildOutline();

private:
    std::string text;
    int symbologyIndex;
    std::map<std::string, int> readings;
    int textLength;
    int linkageMarker = -1;
    int scoreMode;
    int value1;
    int value2;
    Edge* leftEdge;
    Edge* rightEdge;
    int readCount = 1;
    int edgeAngle;
    std::unique_ptr<Rectangle> rectangle;
    std::unique_ptr<PolygonDouble> outline;
    std::unique_ptr<BarCode> next;  // never set by this reader; copied deeply when present
    int32_t confidence = 100;
    double scoreValue;
    uint8_t ownsEdges = 0;
};

}  // namespace veltro
