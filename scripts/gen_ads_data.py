#!/usr/bin/env python3
"""How often the game shows interstitial adverts (ads/pacing.json), written into --out DIR
like every generator. The game asks for an interstitial at a finish, a failure, a retry and
when the shop closes; the advertising layer shows one only when none of these figures holds it
back (see src/platform/services/ads.h):

  firstLevel            no interstitial on the levels before this one: a new player first
                        learns the game
  minSecondsBetween     seconds of play (advert time not counted) from one shown interstitial
                        to the next: at most one a minute
  secondsAfterRewarded  seconds of play after a rewarded advert the player chose to watch
  moments               placements that belong to one moment of play: one interstitial at most
                        for a failure, whether at once or on TRY AGAIN

    python3 scripts/gen_ads_data.py [--out DIR]
"""
import sys

sys.dont_write_bytecode = True
import datafiles  # noqa: E402

PACING = {
    "firstLevel": 4,
    "minSecondsBetween": 60,
    "secondsAfterRewarded": 45,
    "moments": [
        {"opens": "Level_Failed", "then": ["Retry_Button"]},
    ],
}


def main(argv=None):
    args = datafiles.parse_args(sys.argv[1:] if argv is None else argv, __doc__)
    datafiles.write_json(args.out, "ads/pacing.json", PACING)


if __name__ == "__main__":
    main()
