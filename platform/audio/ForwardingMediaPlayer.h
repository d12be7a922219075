// A media player that hands every call to another one: the base of a probe
// that watches or measures a player (the benchmarks' wrappers) and must not
// change what the player does. A subclass overrides what it watches and
// calls the base there.
//
// - Open gives the inner player this one's FileName first; prepare, Play,
//   Pause and checkOutput go through as they are, errors included; Length,
//   lengthKnown, mode and positionMs are the inner player's.
// - When the inner player's length becomes known, lengthBecameKnown() runs
//   (by default this player's OnLengthKnown, as it is set at that moment).
// - Every virtual of MediaPlayer is overridden here, so a probe passes on
//   what it does not know of; tests/test_forwarding_media_player.cpp fails
//   when MediaPlayer gains one that is not.
//
// The inner player must outlive this one.
#pragma once

#include "platform/audio/MediaPlayer.h"

class ForwardingMediaPlayer : public MediaPlayer
{
public:
    explicit ForwardingMediaPlayer(MediaPlayer &inner) : m_inner(inner)
    {
        m_inner.OnLengthKnown = [this] {
            lengthBecameKnown();
        };
    }
    ~ForwardingMediaPlayer() override { m_inner.OnLengthKnown = nullptr; }

    ForwardingMediaPlayer(const ForwardingMediaPlayer &) = delete;
    ForwardingMediaPlayer &operator=(const ForwardingMediaPlayer &) = delete;

    void Open() override
    {
        m_inner.FileName = FileName;
        m_inner.Open();
    }
    void Play() override { m_inner.Play(); }
    void Pause() override { m_inner.Pause(); }
    qint32 Length() const override { return m_inner.Length(); }
    void prepare(const QString &builtName) override { m_inner.prepare(builtName); }
    bool lengthKnown() const override { return m_inner.lengthKnown(); }
    Mode mode() const override { return m_inner.mode(); }
    qint64 positionMs() const override { return m_inner.positionMs(); }
    bool checkOutput() override { return m_inner.checkOutput(); }

    MediaPlayer &inner() { return m_inner; }
    const MediaPlayer &inner() const { return m_inner; }

protected:
    // On the GUI thread, once the inner player knows the open track's length.
    virtual void lengthBecameKnown()
    {
        if (OnLengthKnown)
            OnLengthKnown();
    }

private:
    MediaPlayer &m_inner;
};
