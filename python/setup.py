"""The package's build, as pyproject.toml declares it. Where the build has
put libvantrel.so.1 and vantrel-list inside the package folder (the wheel
that cmake --build builds with the target python-wheel), it is a platform
wheel, py3-none-PLATFORM, whose vantrel-list command runs the program it
carries: the files are native, the Python is any Python 3."""

import os

from setuptools import Distribution, setup

CARRIED = ("libvantrel.so.1", "vantrel-list")
here = os.path.dirname(os.path.abspath(__file__))
carried = [name for name in CARRIED if os.path.exists(os.path.join(here, "vantrel", name))]

# Without them, a pure package with no command: python3 -m vantrel runs the
# vantrel-list it finds.
options = dict(entry_points={})
if carried:
    if len(carried) != len(CARRIED):
        raise SystemExit("python/vantrel/ holds %s alone of %s" % (", ".join(carried), ", ".join(CARRIED)))
    from wheel.bdist_wheel import bdist_wheel

    class platform_wheel(bdist_wheel):
        def finalize_options(self):
            super().finalize_options()
            self.root_is_pure = False

        def get_tag(self):
            return "py3", "none", super().get_tag()[2]

    class native_distribution(Distribution):
        # The package stands at the wheel's root, as a native one does.
        def has_ext_modules(self):
            return True

    options = dict(
        distclass=native_distribution,
        cmdclass={"bdist_wheel": platform_wheel},
        entry_points={"console_scripts": ["vantrel-list = vantrel._launcher:main"]},
    )

setup(**options)
